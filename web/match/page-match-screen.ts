// The page's one match screen: the shared service client, the connected shell, the web view's
// timers and storage, and the heartbeat told the viewer's Dota account.
import { heartbeatSender } from '../service/heartbeat';
import { MatchScreen } from './match-screen';

export function createPageMatchScreen(): MatchScreen {
  return new MatchScreen({ onHeartbeatAccount: (dotaId) => heartbeatSender.setDotaAccountId(dotaId) });
}

// The settings panel: always in the page (so the console-log panel keeps feeding the match screen)
// and only hidden while closed. The hotkey and update rows are built anew at each opening.
import { Copy } from 'lucide-preact';
import { useState } from 'preact/hooks';
import type { LocalGsiPlayer } from '../match/game-state';
import { TIMER_DELAYS_MS } from '../match/scheduling';
import { ConsoleStatusPanel } from './ConsoleStatusPanel';
import { HotkeySetting } from './HotkeySetting';
import { ModalBackdrop, ModalHead } from './Modal';
import { usePageServices } from './page-services';
import { UpdateSetting } from './UpdateSetting';

const value = (text: string | number | null) => (text === null || text === '' ? '—' : String(text));

export function localPlayerLine(player: LocalGsiPlayer): string {
  return (
    `accountid: ${value(player.account_id)} · name: ${value(player.player_name)} · slot: ${value(player.player_slot)}` +
    ` · team: ${value(player.team_name)} · hero: ${value(player.hero_name)}`
  );
}

export interface SettingsPanelProps {
  open: boolean;
  installationId: string;
  localPlayer: LocalGsiPlayer;
  onClose: () => void;
}

function CopyIdButton({ installationId }: { installationId: string }) {
  const { screen, writeClipboard } = usePageServices();
  const [copied, setCopied] = useState(false);
  const copy = () => {
    writeClipboard(installationId).then(
      () => {
        setCopied(true);
        screen.timers.schedule('copy', () => setCopied(false), TIMER_DELAYS_MS.copy);
      },
      () => {
        screen.timers.cancel('copy');
        setCopied(false);
      },
    );
  };
  return (
    <button type="button" class="copy-button" onClick={copy}>
      <Copy size={13} aria-hidden="true" />
      {copied ? 'Скопировано' : 'Copy'}
    </button>
  );
}

export function SettingsPanel({ open, installationId, localPlayer, onClose }: SettingsPanelProps) {
  const { consolePanel, invoke, updates } = usePageServices();
  return (
    <ModalBackdrop onClose={onClose} closed={!open} extraClass="settings-backdrop">
      <section class="settings-panel" role="dialog" aria-label="Диагностика источников">
        <ModalHead eyebrow="Settings" title="Диагностика источников" onClose={onClose} />
        {open && <HotkeySetting invoke={invoke} />}
        {open && <UpdateSetting controller={updates} />}
        <section class="settings-row id-block">
          <div>
            <strong>orlu ID</strong>
            <p class="installation-id mono">{`orlu ID: ${installationId}`}</p>
          </div>
          <CopyIdButton installationId={installationId} />
        </section>
        <ConsoleStatusPanel panel={consolePanel} />
        <section class="settings-row gsi-block">
          <div>
            <strong>GSI локального игрока</strong>
            <p class="gsi-line mono">{localPlayerLine(localPlayer)}</p>
          </div>
        </section>
      </section>
    </ModalBackdrop>
  );
}

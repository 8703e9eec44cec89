// One registry answer each: the exact player of a Dota ID search, or one name match.
import type { PlayerNameMatch, RegistryPlayer } from '../service/records';
import { registryPlayerName, registryStatusLabel } from '../overlay/registry-search';

export function RegistryPlayerCard({ player, onReport }: { player: RegistryPlayer; onReport: () => void }) {
  return (
    <article class="registry-card">
      <strong class="registry-name">{registryPlayerName(player)}</strong>
      <span class="registry-id mono">{`Dota ID ${player.id}`}</span>
      <span class="registry-line">{`${registryStatusLabel(player.status)} · ${String(player.reportsTotal)} подтверждённых жалоб`}</span>
      <button type="button" class="report-button" onClick={onReport}>
        Пожаловаться
      </button>
    </article>
  );
}

export function NameMatchCard({ match, onReport }: { match: PlayerNameMatch; onReport: () => void }) {
  return (
    <article class="registry-card">
      <strong class="registry-name">{match.current_name}</strong>
      <span class="registry-id mono">{`Dota ID ${match.dota_account_id ?? 'не определён'}`}</span>
      <span class="registry-line">
        {`Возможное совпадение · ${registryStatusLabel(match.status)} · ${match.confirmed_incidents} подтверждённых жалоб`}
      </span>
      <button type="button" class="report-button" onClick={onReport}>
        Пожаловаться
      </button>
    </article>
  );
}

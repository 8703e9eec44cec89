// Two small views of a player's heroes that the main window places: a strip of up to three heroes
// and a per-hero table.
import { heroById, heroDisplayName } from '../match/hero-catalog';
import { heroRecordLine, heroTooltip, pickStageLabel, type HeroRecord } from '../match/insight-presentation';

const STRIP_SIZE = 3;

function rounded(winrate: number | null): string {
  return winrate === null ? '—' : `${Math.round(winrate)}%`;
}

function HeroIcon({ heroId, fallbackClass }: { heroId: number; fallbackClass: string }) {
  const hero = heroById(heroId);
  return hero ? <img src={hero.thumbnail} alt={hero.displayName} /> : <span class={fallbackClass} />;
}

interface HeroStripProps {
  heroes: readonly HeroRecord[];
  loading?: boolean;
  detailed?: boolean;
}

export function HeroStrip({ heroes, loading = false, detailed = false }: HeroStripProps) {
  if (loading) return <span class="insight-placeholder">…</span>;
  if (heroes.length === 0) return <span class="insight-placeholder">—</span>;
  return (
    <div class={detailed ? 'insight-heroes detailed' : 'insight-heroes'}>
      {heroes.slice(0, STRIP_SIZE).map((hero) => (
        <span class="insight-hero" title={heroTooltip(hero)} key={hero.hero_id}>
          <HeroIcon heroId={hero.hero_id} fallbackClass="insight-hero-empty" />
          <span>{hero.winrate === null ? `${hero.games} игр` : rounded(hero.winrate)}</span>
          {detailed && (
            <>
              <span>{heroDisplayName(hero.hero_id)}</span>
              <span>{heroRecordLine(hero, hero.losses)}</span>
              {hero.pick_stage !== undefined && (
                <span>{`${pickStageLabel(hero.pick_stage)} · ${Math.round(hero.pick_stage_percent ?? 0)}%`}</span>
              )}
            </>
          )}
        </span>
      ))}
    </div>
  );
}

export function FormBreakdownTable({ heroes }: { heroes: readonly HeroRecord[] }) {
  return (
    <table class="form-breakdown-table">
      <thead>
        <tr class="form-breakdown-head">
          <th>Герой</th>
          <th>Игр</th>
          <th>W-L</th>
          <th>Winrate</th>
        </tr>
      </thead>
      <tbody>
        {heroes.map((hero) => (
          <tr class="form-breakdown-row" key={hero.hero_id}>
            <td class="form-breakdown-hero">
              <HeroIcon heroId={hero.hero_id} fallbackClass="form-breakdown-hero-fallback" />
              {heroDisplayName(hero.hero_id)}
            </td>
            <td>{hero.games}</td>
            <td>{`${hero.wins}-${hero.losses}`}</td>
            <td>{rounded(hero.winrate)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

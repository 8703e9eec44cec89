// The Draft AI popover of the match screen: the user's side and position, the positions of the
// heroes already picked, and the recommendations for that draft (its state: DraftPanelModel). The
// match screen keys it by draftPanelKey, so every match starts it afresh.
import { Brain, X } from 'lucide-preact';
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { DraftPanelModel } from '../match/draft-panel-model';
import { heroCard } from '../match/hero-catalog';
import type { Clock } from '../service/clock';
import { draftHeroName, heroRelation, type RecommendDraft } from '../service/draft';
import type { DraftSide, LiveRosterPlayer } from '../service/records';
import { DraftRecommendationView } from './DraftRecommendationView';
import { useModel } from './use-model';

const POSITIONS = [1, 2, 3, 4, 5];
const RELATION_TEXT = { ally: 'союзник', enemy: 'противник' } as const;

export interface DraftAiPanelProps {
  matchId: number | null;
  players: LiveRosterPlayer[] | null;
  viewerId: number | null;
  /** The team name the game reports for the local player. */
  teamName: string | null;
  /** Sends a recommendation request to the service. */
  recommend: RecommendDraft;
  clock: Clock;
}

const positionValue = (text: string): number | null => (text === '' ? null : Number(text));

// The choice of no position (shown as `none`) and positions 1 to 5.
function PositionOptions({ none }: { none: string }) {
  return (
    <>
      <option value="">{none}</option>
      {POSITIONS.map((value) => (
        <option key={value} value={String(value)}>
          {value}
        </option>
      ))}
    </>
  );
}

export function DraftAiPanel({ matchId, players, viewerId, teamName, recommend, clock }: DraftAiPanelProps) {
  const [model] = useState(() => new DraftPanelModel({ matchId, players, viewerId, teamName }, recommend, clock));
  useLayoutEffect(() => model.setRoster({ matchId, players, viewerId, teamName }), [model, matchId, players, viewerId, teamName]);
  useEffect(() => () => model.dispose(), [model]);
  const { open, rosterSide, side, position, heroPositions, recommendation } = useModel(model);

  const picked = (players ?? []).filter((player) => player.hero_id !== null && player.hero_id > 0);
  return (
    <div class="draft-ai">
      <button type="button" class="icon-button" title="Draft AI" aria-label="Draft AI" aria-expanded={open} onClick={() => model.toggle()}>
        <Brain size={16} aria-hidden="true" />
      </button>
      {open && (
        <div class="draft-popover" role="dialog" aria-label="Draft AI">
          <header>
            <div>
              <p class="eyebrow">Draft AI</p>
              <h3>Рекомендации</h3>
            </div>
            <button type="button" class="icon-button" aria-label="Закрыть" onClick={() => model.close()}>
              <X size={14} aria-hidden="true" />
            </button>
          </header>
          <div class="draft-controls">
            <label>
              Сторона
              <select
                value={side ?? ''}
                disabled={rosterSide !== null}
                onChange={(event) => model.pickSide((event.currentTarget.value || null) as DraftSide | null)}
              >
                <option value="">Выберите</option>
                <option value="radiant">Radiant</option>
                <option value="dire">Dire</option>
              </select>
            </label>
            <label>
              Позиция
              <select value={position ?? ''} onChange={(event) => model.setPosition(positionValue(event.currentTarget.value))}>
                <PositionOptions none="Выберите" />
              </select>
            </label>
          </div>
          {picked.length > 0 && (
            <section class="draft-heroes">
              <h4>Позиции выбранных героев</h4>
              <ul>
                {picked.map((player) => {
                  const heroId = player.hero_id ?? 0;
                  const name = draftHeroName(heroCard, heroId);
                  const portrait = heroCard(heroId)?.image;
                  const relation = side === null ? null : heroRelation(player, side);
                  return (
                    <li key={player.dota_id}>
                      {portrait ? <img class="hero-portrait" src={portrait} alt="" /> : <span class="hero-portrait placeholder" aria-hidden="true" />}
                      <span class="draft-hero">{name}</span>
                      <span class="draft-relation">{relation === null ? '—' : RELATION_TEXT[relation]}</span>
                      <select
                        aria-label={`Позиция ${name}`}
                        value={String(heroPositions.get(player.dota_id)?.position ?? '')}
                        onChange={(event) => model.setHeroPosition(player.dota_id, positionValue(event.currentTarget.value))}
                      >
                        <PositionOptions none="—" />
                      </select>
                    </li>
                  );
                })}
              </ul>
            </section>
          )}
          <DraftRecommendationView matchId={matchId} state={recommendation} />
          <p class="draft-note">
            Позиции героев задаются вручную и действуют только для текущего матча. Оценка показывает относительное совпадение с
            текущим драфтом, а не вероятность победы.
          </p>
        </div>
      )}
    </div>
  );
}

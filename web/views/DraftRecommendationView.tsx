// The state line or the ranked list of the Draft AI panel.
import { heroCard } from '../match/hero-catalog';
import { draftHeroName, draftScoreLine, isCurrentMatchId, type DraftRecommendationState } from '../service/draft';

const STATE_LINES = {
  idle: 'Выберите позицию для рекомендаций',
  loading: 'Подбираем рекомендации…',
  error: 'Рекомендации временно недоступны',
} as const;

export interface DraftRecommendationViewProps {
  matchId: number | null;
  state: DraftRecommendationState;
}

export function DraftRecommendationView({ matchId, state }: DraftRecommendationViewProps) {
  if (!isCurrentMatchId(matchId)) return <p class="draft-state">Рекомендации появятся после начала матча</p>;
  if (state.status !== 'success') return <p class="draft-state">{STATE_LINES[state.status]}</p>;
  return (
    <ol class="draft-recommendations">
      {state.data.recommendations.map((item) => {
        const portrait = heroCard(item.hero_id)?.image;
        return (
          <li key={`${item.rank}:${item.hero_id}`}>
            <span class="draft-rank">{item.rank}</span>
            {portrait ? <img class="hero-portrait" src={portrait} alt="" /> : <span class="hero-portrait placeholder" aria-hidden="true" />}
            <span class="draft-hero">{draftHeroName(heroCard, item.hero_id, item.hero_name)}</span>
            <small>{draftScoreLine(state.data.stage, item.score)}</small>
          </li>
        );
      })}
    </ol>
  );
}

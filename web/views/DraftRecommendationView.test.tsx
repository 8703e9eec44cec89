import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { DraftRecommendationState } from '../service/draft';
import { DraftRecommendationView } from './DraftRecommendationView';

afterEach(cleanup);

describe('DraftRecommendationView', () => {
  it.each<[number | null, DraftRecommendationState, string]>([
    [null, { status: 'loading' }, 'Рекомендации появятся после начала матча'],
    [7, { status: 'idle' }, 'Выберите позицию для рекомендаций'],
    [7, { status: 'loading' }, 'Подбираем рекомендации…'],
    [7, { status: 'error' }, 'Рекомендации временно недоступны'],
  ])('match %j, %j reads %s', (matchId, state, line) => {
    render(<DraftRecommendationView matchId={matchId} state={state} />);
    expect(screen.getByText(line)).toBeTruthy();
  });

  it('lists the answer in order with names, portraits and scores', () => {
    const data = {
      model_version: 'm',
      mode: 'draft',
      stage: 0,
      required_position: 2,
      latency_ms: 1,
      recommendations: [
        { rank: 1, hero_id: 14, hero_name: 'ignored', score: 1 },
        { rank: 2, hero_id: 999, hero_name: '<b>New</b>', score: 0.4567 },
        { rank: 3, hero_id: 998, hero_name: null, score: 0.123456 },
      ],
    };
    const { container } = render(<DraftRecommendationView matchId={7} state={{ status: 'success', data }} />);
    const items = [...container.querySelectorAll('li')].map((item) => item.textContent);
    expect(items).toEqual([
      '1PudgeПопулярность для позиции 100%',
      '2<b>New</b>Популярность для позиции 45.7%',
      '3Hero #998Популярность для позиции 12.3%',
    ]);
    expect(container.querySelector('img')?.getAttribute('src')).toBe('/hero-thumbnails/pudge.png');
    expect(container.querySelectorAll('.placeholder')).toHaveLength(2);
  });
});

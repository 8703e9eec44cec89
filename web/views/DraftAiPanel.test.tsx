import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { DraftRecommendRequest, DraftRecommendResponse, LiveRosterPlayer } from '../service/records';
import { rosterPlayer } from '../service/testing/fixtures';
import { ManualClock } from '../service/testing/manual-clock';
import { DraftAiPanel } from './DraftAiPanel';

afterEach(cleanup);

function player(dotaId: number, team: number, heroId: number | null): LiveRosterPlayer {
  return rosterPlayer(0, { dota_id: dotaId, account_id: dotaId, hero_id: heroId, team }) as unknown as LiveRosterPlayer;
}

const answer: DraftRecommendResponse = {
  model_version: 'm',
  mode: 'draft',
  stage: 2,
  required_position: 3,
  latency_ms: 1,
  recommendations: [{ rank: 1, hero_id: 14, hero_name: 'Pudge', score: 0.5 }],
};

describe('DraftAiPanel', () => {
  it('derives the side, takes the positions and shows the recommendations 250 ms later', async () => {
    const clock = new ManualClock();
    const sent: DraftRecommendRequest[] = [];
    const players = [player(3, 3, 74), player(4, 3, 8), player(9, 2, 1)];
    render(
      <DraftAiPanel
        matchId={7}
        players={players}
        viewerId={3}
        teamName={null}
        clock={clock}
        recommend={async (request) => {
          sent.push(request);
          return answer;
        }}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Draft AI' }));
    expect(screen.getByText('Рекомендации')).toBeTruthy();
    const side = screen.getByLabelText('Сторона') as HTMLSelectElement;
    expect(side.value).toBe('dire');
    expect(side.disabled).toBe(true);
    expect(screen.getByText('Выберите позицию для рекомендаций')).toBeTruthy();
    expect(screen.getAllByText('союзник')).toHaveLength(2);
    expect(screen.getByText('противник')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Позиция Invoker'), { target: { value: '2' } });
    fireEvent.change(screen.getByLabelText('Позиция Juggernaut'), { target: { value: '2' } });
    expect((screen.getByLabelText('Позиция Invoker') as HTMLSelectElement).value).toBe('');
    fireEvent.change(screen.getByLabelText('Позиция'), { target: { value: '3' } });
    expect(screen.getByText('Подбираем рекомендации…')).toBeTruthy();
    await clock.advance(250);
    expect(sent).toEqual([{ side: 'dire', required_position: 3, known_heroes: [{ hero_id: 8, position: 2, team: 'ally' }], top_k: 10 }]);
    expect(screen.getByText('Pudge')).toBeTruthy();
    expect(screen.getByText('Совпадение с драфтом 50%')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
    expect(screen.queryByText('Рекомендации')).toBeNull();
  });
});

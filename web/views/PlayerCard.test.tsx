import { fireEvent } from '@testing-library/preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { MATCH, matchDetected, readyService, VIEWER, type ServiceRoute } from '../match/testing/screen-harness';
import { insight } from '../service/testing/fixtures';
import { button, renderApp, text, type ViewHarness } from './testing/view-harness';

let harness: ViewHarness | null = null;
afterEach(() => {
  harness?.services.screen.dispose();
  harness?.unmount();
  harness = null;
});

async function cardOf(
  index: number,
  viewer: number | null = VIEWER,
  route: ServiceRoute = readyService,
): Promise<{ view: ViewHarness; card: HTMLElement }> {
  const view = renderApp(route);
  harness = view;
  await view.settle();
  view.contextAnswer(null);
  await act(() => matchDetected(view, MATCH, viewer));
  await view.settle();
  fireEvent.click(view.root.querySelectorAll('.match-row')[index] as Element);
  return { view, card: await view.opened('.player-card') };
}

const fact = (card: HTMLElement, label: string) =>
  text(
    [...card.querySelectorAll('.card-fact')].find((element) => text(element.querySelector('.card-fact-label')) === label)?.querySelector(
      '.card-fact-value',
    ),
  );

describe('PlayerCard', () => {
  it('shows "Это вы" for the viewer and no encounter history', async () => {
    const { card } = await cardOf(0);
    expect(text(card.querySelector('.card-self'))).toBe('Это вы');
    expect(card.querySelector('.card-history')).toBeNull();
  });

  it('reads "Без статуса" as "Без жалоб" and lists the encounter of this match', async () => {
    const { card } = await cardOf(4);
    expect(fact(card, 'Статус orlu')).toBe('Без жалоб');
    expect(fact(card, 'Встреч')).toBe('1');
    expect(fact(card, 'Последние MatchID')).toBe(String(MATCH));
  });

  // Every player's insight with these fields in place of the fixture's.
  const insightsWith = (change: Record<string, unknown>): ServiceRoute => (request, url) => {
    if (url.pathname !== '/api/v1/player-insights/batch') return readyService(request, url);
    const body = JSON.parse(request.body ?? '{}') as { dota_ids: number[] };
    return { status: 200, body: { players: body.dota_ids.map((id) => insight(id, change)) } };
  };

  it.each([
    ['a ranked form without heroes', { recent_heroes: [] }, '—', '0 игр'],
    ['no data', { data_available: false, form: null, recent_heroes: [], top_heroes: [] }, 'Нет данных', 'Нет данных'],
  ])('shows the pool and the heroes of %s', async (_name, change, pool, heroes) => {
    const { card } = await cardOf(4, VIEWER, insightsWith(change));
    expect(fact(card, 'Пул 14д')).toBe(pool);
    expect(fact(card, 'Герои за 14д')).toBe(heroes);
  });

  it('shows no encounter history while the viewer is unknown', async () => {
    const { card } = await cardOf(4, null);
    expect(card.querySelector('.card-history')).toBeNull();
    expect(card.querySelector('.card-self')).toBeNull();
  });

  it('keeps the note draft to 500 characters, emoji counted as one each', async () => {
    const { view, card } = await cardOf(4);
    fireEvent.click(button(card, 'Редактировать заметку'));
    await view.settle();
    const box = card.querySelector('textarea') as HTMLTextAreaElement;
    fireEvent.input(box, { target: { value: '😀'.repeat(300) } });
    expect(box.value).toBe('😀'.repeat(300));
    fireEvent.input(box, { target: { value: `${'😀'.repeat(500)}ab` } });
    expect(box.value).toBe('😀'.repeat(500));
    fireEvent.click(button(card, 'Сохранить'));
    await view.settle();
    expect(view.shell.calls.filter((call) => call.command === 'save_player_note').map((call) => call.args)).toEqual([
      { dotaId: 1004, text: '😀'.repeat(500) },
    ]);
  });

  it('deletes the note with an empty save and closes through finish_search_input', async () => {
    const { view, card } = await cardOf(4);
    fireEvent.click(button(card, 'Редактировать заметку'));
    await view.settle();
    fireEvent.input(card.querySelector('textarea') as Element, { target: { value: 'x' } });
    fireEvent.click(button(card, 'Сохранить'));
    await view.settle();
    fireEvent.click(button(card, 'Редактировать заметку'));
    await view.settle();
    fireEvent.click(button(card, 'Удалить'));
    await view.settle();
    expect(view.shell.commandsCalled('delete_player_note')).toHaveLength(1);
    expect(text(card.querySelector('.card-note-text'))).toBe('Заметки нет');
    const finishes = view.shell.commandsCalled('finish_search_input').length;
    fireEvent.click(button(card, 'Закрыть'));
    await view.settle();
    expect(view.root.querySelector('.player-card')).toBeNull();
    expect(view.shell.commandsCalled('finish_search_input')).toHaveLength(finishes + 1);
  });
});

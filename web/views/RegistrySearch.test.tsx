import { fireEvent } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { ServiceRoute } from '../match/testing/screen-harness';
import { renderApp, text, type ViewHarness } from './testing/view-harness';

let harness: ViewHarness | null = null;
afterEach(() => {
  harness?.services.screen.dispose();
  harness?.unmount();
  harness = null;
});

const player = { id: '12', officialName: 'Official', professionalName: '', status: 'Без статуса', reportsTotal: 3, violationBreakdown: [], incidents: [] };
const match = (index: number) => ({
  player_id: index,
  dota_account_id: index === 0 ? null : index,
  current_name: `name ${index}`,
  matched_name: `name ${index}`,
  match_type: 'alias',
  confirmed_incidents: index,
  status: 'Руинер',
});

const route: ServiceRoute = (_request, url) => {
  if (url.pathname === '/api/v1/players/12') return { status: 200, body: player };
  if (url.pathname === '/api/v1/players/500') return { status: 500, body: {} };
  if (url.pathname.startsWith('/api/v1/players/')) return { status: 404, body: {} };
  if (url.pathname === '/players/search') {
    return { status: 200, body: { query: url.searchParams.get('name'), matches: Array.from({ length: 12 }, (_, index) => match(index)) } };
  }
  return undefined;
};

async function search(query: string): Promise<ViewHarness> {
  const view = harness ?? renderApp(route);
  harness = view;
  await view.settle();
  const input = view.root.querySelector('.search-box input') as HTMLInputElement;
  fireEvent.input(input, { target: { value: query } });
  fireEvent.submit(view.root.querySelector('.search-box') as Element);
  await view.settle();
  return view;
}

const paths = (view: ViewHarness) => view.viewRequests.map((request) => new URL(request.url).pathname + new URL(request.url).search);

describe('RegistrySearch', () => {
  it('looks " 12 " up as a Dota ID and shows the exact card with "Без жалоб"', async () => {
    const view = await search(' 12 ');
    expect(paths(view)).toEqual(['/api/v1/players/12']);
    expect(text(view.root.querySelector('.registry-name'))).toBe('Official');
    expect(text(view.root.querySelector('.registry-line'))).toBe('Без жалоб · 3 подтверждённых жалоб');
  });

  it.each([
    ['404 reads "Игрок не найден"', '76561197960265729', 'Игрок не найден'],
    ['an HTTP 500 reads its status', '500', 'HTTP ошибка (500)'],
  ])('%s', async (_name, query, shown) => {
    const view = await search(query);
    expect(text(view.root.querySelector('.search-empty, .search-error'))).toBe(shown);
  });

  it('shows all twelve name matches, one without a Dota ID, and sends nothing for one letter', async () => {
    let view = await search('a');
    expect(view.viewRequests).toHaveLength(0);
    view = await search('12a');
    expect(paths(view)).toEqual(['/players/search?name=12a']);
    const cards = [...view.root.querySelectorAll('.registry-card')];
    expect(cards).toHaveLength(12);
    expect(text(cards[0]?.querySelector('.registry-id'))).toBe('Dota ID не определён');
    expect(text(cards[1]?.querySelector('.registry-line'))).toBe('Возможное совпадение · Руинер · 1 подтверждённых жалоб');
    fireEvent.click(cards[1]?.querySelector('.report-button') as Element);
    expect(text(await view.opened('.complaint-title'))).toBe('name 1');
    expect(text(view.root.querySelector('.identity-line'))).toBe('ID будет определён после матча');
  });
});

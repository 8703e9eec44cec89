import { fireEvent } from '@testing-library/preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { readyService, type ServiceRoute } from '../match/testing/screen-harness';
import { renderApp, text, type ViewHarness } from './testing/view-harness';

let harness: ViewHarness | null = null;
afterEach(() => {
  harness?.services.screen.dispose();
  harness?.unmount();
  harness = null;
});

async function openForm(answer: { status: number; body: unknown }): Promise<{ view: ViewHarness; form: HTMLFormElement }> {
  const route: ServiceRoute = (request, url) => (url.pathname === '/incidents' ? answer : readyService(request, url));
  const view = renderApp(route);
  harness = view;
  await view.settle();
  await act(() => view.services.screen.setComplaintTarget({ nickname: 'Someone', confirmedPlayerId: null }));
  return { view, form: (await view.opened('.complaint-form')) as HTMLFormElement };
}

async function send(view: ViewHarness, form: HTMLFormElement, description: string, link = ''): Promise<string> {
  fireEvent.input(form.querySelector('textarea') as Element, { target: { value: description } });
  fireEvent.input(form.querySelector('input[name="evidence"]') as Element, { target: { value: link } });
  fireEvent.submit(form);
  await view.settle();
  return text(form.querySelector('.form-error'));
}

describe('ComplaintForm', () => {
  it('stops on the validation message and sends nothing', async () => {
    const { view, form } = await openForm({ status: 200, body: {} });
    expect([...form.querySelectorAll<HTMLInputElement>('input[disabled]')].map((input) => input.value)).toEqual([
      'Someone',
      'Не получен',
    ]);
    expect(await send(view, form, '   123456789   ')).toBe('Описание должно содержать от 10 до 2000 символов');
    expect(await send(view, form, '1234567890', 'ftp://x')).toBe('Ссылка на медиа должна начинаться с http:// или https://');
    expect(view.viewRequests.filter((request) => request.url.endsWith('/incidents'))).toHaveLength(0);
  });

  // As a user sends it: a click on "Отправить", so the engine's own checks would run first.
  it.each([
    ['коротко', '', 'Описание должно содержать от 10 до 2000 символов'],
    ['он кормит каждую игру', 'www.site.com', 'Ссылка на медиа должна начинаться с http:// или https://'],
  ])('shows the page\'s own message for %j with the link %j', async (description, link, message) => {
    const { view, form } = await openForm({ status: 200, body: {} });
    fireEvent.input(form.querySelector('textarea') as Element, { target: { value: description } });
    fireEvent.input(form.querySelector('input[name="evidence"]') as Element, { target: { value: link } });
    fireEvent.click(form.querySelector('button[type="submit"]') as Element);
    await view.settle();
    expect(form.checkValidity()).toBe(true);
    expect(text(form.querySelector('.form-error'))).toBe(message);
    expect(view.viewRequests.filter((request) => request.url.endsWith('/incidents'))).toHaveLength(0);
  });

  it('counts the description by characters and takes more than 1000 emoji', async () => {
    const { view, form } = await openForm({ status: 200, body: { incident_id: 1, status: 'pending', resolved_player_id: null } });
    const description = '😀'.repeat(1500);
    fireEvent.input(form.querySelector('textarea') as Element, { target: { value: description } });
    expect(text(form.querySelector('.counter'))).toBe('1500/2000');
    fireEvent.click(form.querySelector('button[type="submit"]') as Element);
    await view.settle();
    const sent = view.viewRequests.filter((request) => request.url.endsWith('/incidents'));
    expect(sent.map((request) => (JSON.parse(request.body ?? '{}') as { description: string }).description)).toEqual([description]);
  });

  it.each([
    [{ status: 409, body: {} }, 'Такая жалоба уже отправлялась недавно'],
    [
      { status: 422, body: { detail: { code: 'verified_player_not_confirmed' } } },
      'Не удалось подтвердить игрока в этом матче. Попробуйте ещё раз через несколько секунд.',
    ],
    [{ status: 200, body: { incident_id: 1, status: 'approved' } }, 'Не удалось отправить жалобу'],
  ])('keeps the form and the typed text on %o', async (answer, shown) => {
    const { view, form } = await openForm(answer);
    expect(await send(view, form, 'feeds every game')).toBe(shown);
    expect((form.querySelector('textarea') as HTMLTextAreaElement).value).toBe('feeds every game');
    expect(text(form.querySelector('button[type="submit"]'))).toBe('Отправить');
  });
});

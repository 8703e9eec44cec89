import { describe, expect, it } from 'vitest';
import { ApiHttpError, ApiTimeoutError, ApiUnavailableError } from '../service/errors';
import type { OwnIncident } from '../service/records';
import { ownIncident } from '../service/testing/fixtures';
import { INITIAL_UPDATE_STATE, type UpdateState } from '../settings/update-controller';
import type { NativeOverlayAction, OverlayActionName } from '../shell/backend-records';
import {
  closedComplaint,
  closedSearch,
  complaintStillValid,
  defaultOverlayFooter,
  editComplaint,
  editFeedback,
  editSearchQuery,
  feedbackFailed,
  feedbackSent,
  finishComplaintSubmit,
  loadedMyComplaints,
  myComplaintsFailed,
  openComplaint,
  openSearch,
  startComplaintSubmit,
  startFeedback,
  startSearch,
  updateMessage,
} from './overlay-panels';
import type { NativeFooterState } from './overlay-state';

const act = (action: OverlayActionName, value: string | null = null, field: string | null = null): NativeOverlayAction => ({
  action,
  row_key: null,
  field,
  value,
});
const target = { row_key: 'live:1', nickname: 'n', confirmed_player_id: null, verified_dota_id: 1 };

describe('search transitions', () => {
  it('types into an open search only, caps the query at 80 and erases whole characters', () => {
    expect(editSearchQuery(closedSearch, act('search_append', 'a'))).toBe(closedSearch);
    const open = openSearch(closedSearch);
    expect(open).toEqual({ status: 'editing', query: '', results: [], message: '' });
    expect(editSearchQuery(open, act('search_backspace'))).toEqual(open);
    const long = editSearchQuery({ ...open, query: 'x'.repeat(79) }, act('search_append', 'abc'));
    expect(long.query).toHaveLength(80);
    expect(editSearchQuery({ ...open, query: 'a😀' }, act('search_backspace')).query).toBe('a');
    expect(editSearchQuery(open, act('search_close'))).toBe(closedSearch);
  });

  it('starts only with two characters after trimming', () => {
    const one = { ...openSearch(closedSearch), query: ' a ' };
    expect(startSearch(one)).toBe(one);
    expect(startSearch({ ...one, query: 'ab' }).status).toBe('loading');
  });
});

describe('settings texts', () => {
  const update = (change: Partial<UpdateState>): UpdateState => ({ ...INITIAL_UPDATE_STATE, ...change });
  it.each([
    [update({ status: 'available', nextVersion: null }), 'Доступно обновление'],
    [update({ status: 'available', nextVersion: '1.0.7' }), 'Доступна 1.0.7'],
    [update({ status: 'downloading', progress: 40 }), 'Скачивание 40%'],
    [update({ status: 'downloading', progress: null }), 'Скачивание обновления…'],
    [update({ status: 'idle' }), ''],
  ])('updateMessage %#', (state, text) => {
    expect(updateMessage(state)).toBe(text);
  });
});

describe('own complaints', () => {
  it('keeps 50 of 60 and names the unnamed', () => {
    const incidents = Array.from({ length: 60 }, (_, i) => ownIncident({ incident_id: i + 1, observed_name: i === 0 ? null : 'x', category: i === 1 ? 'spam' : 'feeding' }) as unknown as OwnIncident);
    const list = loadedMyComplaints(incidents);
    expect(list.items).toHaveLength(50);
    expect(list.items[0]?.target).toBe('Имя не указано');
    expect(list.items[1]?.category).toBe('spam');
    expect(list.items[2]?.category).toBe('Намеренный фид');
    expect(loadedMyComplaints([])).toEqual({ status: 'empty', items: [], message: 'Отправленных жалоб нет' });
  });
  it.each([
    [new ApiTimeoutError(), 'Timeout загрузки жалоб'],
    [new ApiUnavailableError(), 'API недоступен'],
    [new ApiHttpError(500), 'Не удалось загрузить жалобы'],
  ])('failure %#', (failure, message) => {
    expect(myComplaintsFailed(failure)).toEqual({ status: 'error', items: [], message });
  });
});

describe('feedback', () => {
  const open: NativeFooterState = { ...defaultOverlayFooter(), popover: 'feedback', feedback_status: 'editing' };
  it('validates, sends and locks after success', () => {
    expect(startFeedback({ ...open, feedback_text: 'ab ' })).toMatchObject({ feedback_status: 'validation_error', feedback_message: 'Введите хотя бы 3 символа.' });
    const sending = startFeedback({ ...open, feedback_text: 'hello' });
    expect(sending).toMatchObject({ feedback_status: 'submitting', feedback_message: 'Отправляем…' });
    const done = feedbackSent(sending);
    expect(done).toMatchObject({ feedback_text: '', feedback_status: 'success', feedback_message: 'Спасибо! Пожелание отправлено.' });
    expect(editFeedback(done, act('footer_feedback_append', 'x'))).toBe(done);
    expect(editFeedback({ ...open, popover: 'closed' }, act('footer_feedback_append', 'x')).feedback_text).toBe('');
  });
  // Characters are code points: two emoji are two characters, three are enough.
  it.each([
    ['😀😀', 'validation_error'],
    [' 😀😀 ', 'validation_error'],
    ['😀😀😀', 'submitting'],
    ['ab😀', 'submitting'],
  ])('counts %j by characters', (feedback_text, status) => {
    expect(startFeedback({ ...open, feedback_text }).feedback_status).toBe(status);
  });
  it.each([
    [new ApiHttpError(422), 'validation_error', 'Проверьте текст и попробуйте снова.'],
    [new ApiHttpError(429, null, 30), 'rate_limited', 'Слишком много отправок. Попробуйте через 30 сек.'],
    [new ApiHttpError(429), 'rate_limited', 'Слишком много отправок. Попробуйте позже.'],
    [new ApiHttpError(403), 'blocked', 'Отправка недоступна для этой установки.'],
    [new ApiTimeoutError(), 'unavailable', 'Не удалось отправить. Попробуйте позже.'],
  ])('failure %#', (failure, status, message) => {
    const sending = startFeedback({ ...open, feedback_text: 'hello' });
    expect(feedbackFailed(sending, failure)).toMatchObject({ feedback_text: 'hello', feedback_status: status, feedback_message: message });
  });
});

describe('complaint editor', () => {
  const editing = openComplaint(7, target);
  it('selects known categories only and caps the fields', () => {
    expect(editComplaint(editing, act('select_category', 'foo'))).toBe(editing);
    expect(editComplaint(editing, act('select_category', 'cheating')).selected_category).toBe('cheating');
    const long = editComplaint({ ...editing, evidence_url: 'h'.repeat(2048) }, act('append', 'x', 'evidence_url'));
    expect(long.evidence_url).toHaveLength(2048);
    expect(editComplaint(editing, act('append', 'д', 'description')).description).toBe('д');
    expect(editComplaint(editing, act('append', 'д', 'nickname'))).toBe(editing);
  });
  it('ignores edits while submitting or after success, and allows a new submit after an error', () => {
    const sending = startComplaintSubmit({ ...editing, description: 'abc' });
    expect(sending.status).toBe('submitting');
    expect(editComplaint(sending, act('backspace', null, 'description'))).toBe(sending);
    const success = finishComplaintSubmit(sending, true, 'ok');
    expect(editComplaint(success, act('backspace', null, 'description'))).toBe(success);
    const failed = finishComplaintSubmit(sending, false, 'bad');
    expect(failed).toMatchObject({ status: 'error', message: 'bad', description: 'abc' });
    expect(startComplaintSubmit(failed).status).toBe('submitting');
  });
  it('stays valid only for the current match and a known row', () => {
    expect(complaintStillValid(closedComplaint, null, [])).toBe(true);
    expect(complaintStillValid(editing, 7, ['live:1'])).toBe(true);
    expect(complaintStillValid(editing, 8, ['live:1'])).toBe(false);
    expect(complaintStillValid(editing, 7, ['live:2'])).toBe(false);
  });
});

import { describe, expect, it } from 'vitest';
import { ApiHttpError } from '../service/errors';
import { ownIncident, insight } from '../service/testing/fixtures';
import { candidateSearchResults } from './registry-search';
import { actionHarness, INSTALLATION_ID } from './testing/action-harness';
import { MATCH_ID } from './testing/builder-input';

const nameMatch = (index: number, dotaId: number | null) => ({
  player_id: index,
  dota_account_id: dotaId,
  current_name: `name ${index}`,
  matched_name: 'name',
  match_type: 'alias' as const,
  confirmed_incidents: 0,
  status: 'Без статуса',
});

function withSettingsLoad(h: ReturnType<typeof actionHarness>, hotkey = 'Ctrl+Alt+K') {
  h.shell.handle('get_opening_hotkey', () => hotkey);
  h.shell.handle('get_console_log_config', () => ({ path: 'C:\\dota\\console.log' }));
  h.shell.handle('get_console_status_snapshot', () => ({ state: 'found', players: [], status_players: [], match_id: 77, game_mode: null, game_state: null, message: 'ok' }));
}

describe('listener order and areas', () => {
  it('gives an action every listener effect in order', async () => {
    const h = actionHarness();
    withSettingsLoad(h);
    h.panels = { ...h.panels, footer: { ...h.panels.footer, popover: 'feedback', feedback_status: 'editing' }, myComplaints: { status: 'loaded', items: [], message: '' } };
    h.act('settings_open');
    expect(h.panels.footer).toMatchObject({ popover: 'closed', feedback_status: 'idle' });
    expect(h.panels.myComplaints.status).toBe('closed');
    expect(h.panels.settings.status).toBe('open');
    await h.settle();
    expect(h.panels.settings).toMatchObject({ hotkey: 'Ctrl+Alt+K', console_path: 'C:\\dota\\console.log', console_state: 'found', console_message: 'ok', match_summary: 'Матч 77' });
  });

  it('a footer toggle closes search and settings and ends a capture without giving the hotkey back', () => {
    const h = actionHarness();
    h.act('search_open');
    h.act('settings_hotkey_change');
    h.act('footer_changelog_toggle');
    expect(h.panels.search.status).toBe('closed');
    expect(h.panels.settings).toMatchObject({ status: 'closed', hotkey_capture: false });
    expect(h.panels.footer).toMatchObject({ popover: 'changelog', feedback_status: 'idle' });
    h.act('footer_changelog_toggle');
    expect(h.panels.footer.popover).toBe('closed');
  });

  it('drops a settings load that answers after the panel closed', async () => {
    const h = actionHarness();
    withSettingsLoad(h);
    h.act('settings_open');
    h.act('settings_close');
    await h.settle();
    expect(h.panels.settings).toMatchObject({ status: 'closed', hotkey: 'Ctrl+Shift+D', console_path: '' });
  });
});

describe('hotkey capture', () => {
  it('prompts, shows held modifiers, confirms a combination with the back end and stores it', async () => {
    const h = actionHarness();
    withSettingsLoad(h);
    const sent: unknown[] = [];
    h.shell.handle('set_opening_hotkey', (args) => {
      sent.push(args?.hotkey);
      return args?.hotkey;
    });
    h.act('settings_open');
    await h.settle();
    h.act('settings_hotkey_change');
    expect(h.panels.settings).toMatchObject({ hotkey: 'Нажмите клавишу или сочетание…', hotkey_capture: true });
    h.act('settings_hotkey_key', { value: 'pending:Ctrl+Alt' });
    expect(h.panels.settings.hotkey).toBe('Ctrl + Alt');
    h.act('settings_hotkey_key', { value: 'Ctrl+KeyD' });
    expect(sent).toEqual([]);
    h.act('settings_hotkey_key', { value: 'Ctrl+Shift+F5' });
    await h.settle();
    expect(sent).toEqual(['Ctrl+Shift+F5']);
    expect(h.stored).toEqual(['Ctrl+Shift+F5']);
    expect(h.panels.settings).toMatchObject({ hotkey: 'Ctrl+Shift+F5', hotkey_capture: false, hotkey_error: '' });
  });

  it('gives the saved hotkey back on Escape, a second change, a refusal and settings_close', async () => {
    const h = actionHarness();
    withSettingsLoad(h);
    h.shell.handle('set_opening_hotkey', () => {
      throw 'hotkey taken';
    });
    h.act('settings_open');
    await h.settle();
    for (const end of [
      () => h.act('settings_hotkey_key', { value: 'Escape' }),
      () => h.act('settings_hotkey_change'),
      () => h.act('settings_close'),
    ]) {
      h.act('settings_hotkey_change');
      end();
      expect(h.panels.settings).toMatchObject({ hotkey: 'Ctrl+Alt+K', hotkey_capture: false });
    }
    h.act('settings_hotkey_change');
    h.act('settings_hotkey_key', { value: 'Alt+F4' });
    await h.settle();
    expect(h.panels.settings).toMatchObject({ hotkey: 'Ctrl+Alt+K', hotkey_capture: false, hotkey_error: 'Не удалось назначить сочетание' });
    h.act('settings_hotkey_reset');
    await h.settle();
    expect(h.panels.settings.hotkey_error).toBe('Не удалось изменить клавишу');
  });

  it('resets to the default without touching a running capture', async () => {
    const h = actionHarness();
    h.shell.handle('set_opening_hotkey', (args) => args?.hotkey);
    h.act('settings_hotkey_change');
    h.act('settings_hotkey_reset');
    await h.settle();
    expect(h.panels.settings).toMatchObject({ hotkey: 'Ctrl+Shift+D', hotkey_capture: true });
    expect(h.stored).toEqual(['Ctrl+Shift+D']);
  });
});

describe('search', () => {
  it('maps the answer with the trimmed query, and drops it when typing came between', async () => {
    const h = actionHarness();
    h.act('search_open');
    for (const character of ' 12 ') h.act('search_append', { value: character });
    h.act('search_submit');
    expect(h.panels.search.status).toBe('loading');
    h.act('search_submit');
    expect(h.calls.filter((call) => call.name === 'getPlayer')).toHaveLength(1);
    expect(h.last('getPlayer').args).toEqual(['12']);
    h.last('getPlayer').answer.resolve(null);
    await h.settle();
    expect(h.panels.search).toEqual({ status: 'empty', query: '12', results: [], message: 'Игрок не найден' });

    h.act('search_append', { value: 'a' });
    h.act('search_submit');
    expect(h.last('searchPlayerProfiles').args).toEqual(['12a']);
    h.act('search_backspace');
    h.last('searchPlayerProfiles').answer.resolve({ query: '12a', matches: [nameMatch(1, 5)] });
    await h.settle();
    expect(h.panels.search).toMatchObject({ status: 'editing', query: '12', results: [] });
  });

  it('shows the failure text with the query', async () => {
    const h = actionHarness();
    h.act('search_open');
    h.act('search_append', { value: 'ab' });
    h.act('search_submit');
    h.last('searchPlayerProfiles').answer.reject(new ApiHttpError(500));
    await h.settle();
    expect(h.panels.search).toEqual({ status: 'error', query: 'ab', results: [], message: 'HTTP ошибка (500)' });
  });

  it('loads details of a result with a Dota ID and drops answers after back or a newer click', async () => {
    const h = actionHarness();
    h.panels = { ...h.panels, search: { ...candidateSearchResults([nameMatch(1, 501), nameMatch(2, null), nameMatch(3, 503)]), query: 'name' } };
    h.act('search_result', { value: 'candidate:2' });
    expect(h.calls).toEqual([]);

    h.act('search_result', { value: 'candidate:1' });
    const first = h.last('getPlayerInsights');
    expect(first.args.slice(0, 2)).toEqual([[501], null]);
    expect(h.panels.search.results[0]?.details_state).toBe('loading');
    h.act('search_details_back', { value: 'candidate:1' });
    expect(first.signal?.aborted).toBe(true);
    first.answer.resolve({ players: [insight(501)] });
    await h.settle();
    expect(h.panels.search.results[0]?.details_state).toBe('unavailable');

    h.act('search_result', { value: 'candidate:1' });
    const older = h.last('getPlayerInsights');
    h.act('search_result', { value: 'candidate:3' });
    older.answer.resolve({ players: [insight(501)] });
    h.last('getPlayerInsights').answer.resolve({ players: [insight(503)] });
    await h.settle();
    expect(h.panels.search.results[0]?.details_state).toBe('loading');
    expect(h.panels.search.results[2]).toMatchObject({ details_state: 'ready', rank: 'Легенда 4' });
  });
});

describe('complaint form', () => {
  const typeDescription = (h: ReturnType<typeof actionHarness>, text: string) => {
    for (const character of text) h.act('append', { field: 'description', value: character });
  };

  it('opens for a participant row only, closing search, settings and own complaints either way', () => {
    const h = actionHarness();
    h.panels = { ...h.panels, search: { ...h.panels.search, status: 'editing' }, settings: { ...h.panels.settings, status: 'open' }, myComplaints: { status: 'loading', items: [], message: '' } };
    h.act('open', { row_key: 'live:9999' });
    expect([h.panels.search.status, h.panels.settings.status, h.panels.myComplaints.status, h.panels.complaint.status]).toEqual(['closed', 'closed', 'closed', 'closed']);
    h.act('open', { row_key: 'live:1003' });
    expect(h.panels.complaint).toMatchObject({
      status: 'editing',
      match_id: MATCH_ID,
      target: { row_key: 'live:1003', nickname: 'player 3', confirmed_player_id: null, verified_dota_id: 1003 },
      selected_category: 'griefing',
    });
    expect(h.panels.complaint.options).toHaveLength(6);
  });

  it('refuses a short description without sending, then sends the exact request body', async () => {
    const h = actionHarness();
    h.act('open', { row_key: 'live:1003' });
    typeDescription(h, ' 123456789 ');
    h.act('submit');
    expect(h.panels.complaint).toMatchObject({ status: 'error', message: 'Описание должно содержать от 10 до 2000 символов' });
    expect(h.calls).toEqual([]);
    h.act('select_category', { value: 'toxicity' });
    typeDescription(h, 'x');
    for (const character of ' https://v.test/1 ') h.act('append', { field: 'evidence_url', value: character });
    h.act('submit');
    expect(h.panels.complaint.status).toBe('submitting');
    h.act('submit');
    expect(h.calls.filter((call) => call.name === 'createIncident')).toHaveLength(1);
    expect(h.last('createIncident').args[0]).toEqual({
      player_id: null,
      dota_id: 1003,
      player_name: 'player 3',
      observed_name: 'player 3',
      match_id: MATCH_ID,
      category: 'toxicity',
      description: ' 123456789 x',
      evidence_url: 'https://v.test/1',
      reporter_install_id: INSTALLATION_ID,
    });
    h.last('createIncident').answer.resolve({ incident_id: 1, status: 'pending', resolved_player_id: null });
    await h.settle();
    expect(h.panels.complaint).toMatchObject({ status: 'success', message: 'Жалоба отправлена на модерацию' });
    expect(h.reported).toEqual(['player 3']);
    expect(h.refreshes).toBe(1);
  });

  it('drops the answer after cancel and allows a new submit at once', async () => {
    const h = actionHarness();
    h.act('open', { row_key: 'live:1003' });
    typeDescription(h, 'описание жалобы');
    h.act('submit');
    const first = h.last('createIncident');
    h.act('cancel');
    h.act('open', { row_key: 'live:1003' });
    typeDescription(h, 'новое описание');
    h.act('submit');
    expect(h.calls.filter((call) => call.name === 'createIncident')).toHaveLength(2);
    first.answer.reject(new ApiHttpError(409));
    await h.settle();
    expect(h.panels.complaint.status).toBe('submitting');
    h.last('createIncident').answer.reject(new ApiHttpError(409));
    await h.settle();
    expect(h.panels.complaint).toMatchObject({ status: 'error', message: 'Такая жалоба уже отправлялась недавно', description: 'новое описание' });
    expect(h.reported).toEqual([]);
  });

  // The form is gone before the answer: an accepted complaint still reloads the own complaints, and
  // marks its player only in its own match.
  it.each<[string, (h: ReturnType<typeof actionHarness>) => void, string[]]>([
    ['a cancel', (h) => h.act('cancel'), ['player 3']],
    [
      'a change of the current match',
      (h) => {
        h.matchId = MATCH_ID + 1;
        h.handler.matchChanged();
      },
      [],
    ],
  ])('reflects an accepted complaint whose form closed by %s, the form left closed', async (_case, leave, reported) => {
    const h = actionHarness();
    h.act('open', { row_key: 'live:1003' });
    typeDescription(h, 'описание жалобы');
    h.act('submit');
    leave(h);
    h.last('createIncident').answer.resolve({ incident_id: 1, status: 'pending', resolved_player_id: null });
    await h.settle();
    expect(h.panels.complaint.status).toBe('closed');
    expect(h.reported).toEqual(reported);
    expect(h.refreshes).toBe(1);
  });
});

describe('feedback', () => {
  it('sends once, and drops the answer when the popover closed meanwhile', async () => {
    const h = actionHarness();
    h.act('footer_feedback_toggle');
    for (const character of 'идея\n') h.act('footer_feedback_append', { value: character });
    h.act('footer_feedback_submit');
    h.act('footer_feedback_submit');
    expect(h.calls.map((call) => [call.name, call.args[0]])).toEqual([['createFeedback', 'идея\n']]);
    h.act('footer_close');
    expect(h.last('createFeedback').signal?.aborted).toBe(true);
    h.last('createFeedback').answer.resolve({ feedback_id: 1, status: 'accepted', created_at: 'x' });
    await h.settle();
    expect(h.panels.footer).toMatchObject({ popover: 'closed', feedback_status: 'idle', feedback_text: 'идея\n' });

    h.act('footer_feedback_toggle');
    h.act('footer_feedback_submit');
    h.last('createFeedback').answer.reject(new ApiHttpError(429, null, 30));
    await h.settle();
    expect(h.panels.footer).toMatchObject({ feedback_status: 'rate_limited', feedback_message: 'Слишком много отправок. Попробуйте через 30 сек.' });
  });
});

describe('own complaints', () => {
  it('loads on open and drops an answer that comes after the panel closed', async () => {
    const h = actionHarness();
    h.act('my_complaints_open');
    expect(h.panels.myComplaints.status).toBe('loading');
    expect(h.last('getOwnIncidents').args).toEqual([INSTALLATION_ID]);
    h.last('getOwnIncidents').answer.resolve([ownIncident()]);
    await h.settle();
    expect(h.panels.myComplaints).toMatchObject({ status: 'loaded', items: [{ incident_id: 41, category: 'Намеренный фид' }] });
    h.act('my_complaints_retry');
    h.act('my_complaints_close');
    h.last('getOwnIncidents').answer.resolve([]);
    await h.settle();
    expect(h.panels.myComplaints.status).toBe('closed');
  });
});

describe('notes', () => {
  it('edits the note of a search candidate, ignores typing for another player and saves the draft', async () => {
    const h = actionHarness();
    h.panels = { ...h.panels, search: candidateSearchResults([nameMatch(1, 1001), nameMatch(2, null)]) };
    h.act('details_note_edit', { row_key: 'search:candidate:1' });
    expect(h.noteEditor).toEqual({ dota_id: 1001, draft: 'stored', message: '' });
    h.act('details_note_append', { row_key: 'live:1002', value: 'x' });
    expect(h.noteEditor.draft).toBe('stored');
    h.act('details_note_append', { row_key: 'search:candidate:2', value: '!' });
    expect(h.noteEditor.draft).toBe('stored!');
    h.act('details_note_save', { row_key: 'live:1002' });
    expect(h.calls).toEqual([]);
    h.act('details_note_save', { row_key: 'search:candidate:1' });
    expect(h.last('saveNote').args).toEqual([1001, 'stored!']);
    h.last('saveNote').answer.reject('disk full');
    await h.settle();
    expect(h.noteEditor).toEqual({ dota_id: 1001, draft: 'stored!', message: 'Не удалось сохранить' });
    h.act('details_note_delete', { row_key: 'live:1001' });
    h.last('saveNote').answer.resolve(undefined);
    await h.settle();
    expect(h.last('saveNote').args).toEqual([1001, '']);
    expect(h.noteEditor.dota_id).toBeNull();
  });
});

describe('settings copy and console path', () => {
  it('shows the copied mark for 1500 ms and edits and saves the console path', async () => {
    const h = actionHarness();
    h.act('settings_copy_id');
    await h.settle();
    expect(h.clipboard).toEqual([INSTALLATION_ID]);
    expect(h.panels.settings.id_copied).toBe(true);
    await h.clock.advance(1499);
    expect(h.panels.settings.id_copied).toBe(true);
    await h.clock.advance(1);
    expect(h.panels.settings.id_copied).toBe(false);

    h.act('settings_console_path_append', { value: 'x' });
    expect(h.panels.settings.console_path).toBe('');
    h.act('settings_console_path_edit');
    for (const character of 'D:\\c.log') h.act('settings_console_path_append', { value: character });
    h.shell.handle('set_console_log_path', () => {
      throw 'Путь к console.log не может быть пустым';
    });
    h.act('settings_console_path_save');
    await h.settle();
    expect(h.panels.settings).toMatchObject({ console_path: 'D:\\c.log', console_path_editing: true, console_path_error: 'Не удалось сохранить путь' });
    h.shell.handle('set_console_log_path', (args) => ({ path: String(args?.path).trim() }));
    h.act('settings_console_path_save');
    await h.settle();
    expect(h.panels.settings).toMatchObject({ console_path: 'D:\\c.log', console_path_editing: false, console_path_error: '' });
  });
});

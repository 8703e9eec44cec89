// The overlay's panels as the very records the overlay draws, their defaults and their pure
// transitions (state and action in, state out). Requests are started by the action handler.
import type { NativeOverlayAction } from '../shell/backend-records';
import { feedbackFailureOutcome } from '../service/feedback';
import { DEFAULT_OPENING_HOTKEY } from '../settings/opening-hotkey';
import { PAGE_VERSION } from '../service/constants';
import type { OwnIncident } from '../service/records';
import type { UpdateState } from '../settings/update-controller';
import {
  COMPLAINT_CATEGORIES,
  complaintCategoryLabel,
  complaintTargetName,
  DEFAULT_COMPLAINT_CATEGORY,
  MAX_DESCRIPTION,
  ownComplaintsErrorText,
} from './complaints';
import { characterCount, firstCharacters, withoutLastCharacter } from '../service/characters';
import type {
  NativeComplaintState,
  NativeComplaintTarget,
  NativeFooterState,
  NativeMyComplaintsState,
  NativeRegistrySearchState,
  NativeSettingsState,
} from './overlay-state';
import { isSearchableQuery } from './registry-search';

export const MAX_QUERY = 80;
export const MAX_FEEDBACK = 1600;
export const MIN_FEEDBACK = 3;
export const MAX_EVIDENCE = 2048;
export const MAX_OWN_COMPLAINTS = 50;
export const MAX_OWN_COMPLAINT_TEXT = 240;

// ----- defaults -----

export const closedSearch: NativeRegistrySearchState = Object.freeze({ status: 'closed', query: '', results: [], message: '' });

export function defaultOverlaySettings(installationId: string): NativeSettingsState {
  return {
    status: 'closed',
    orlu_id: installationId,
    id_copied: false,
    hotkey: DEFAULT_OPENING_HOTKEY,
    hotkey_capture: false,
    hotkey_error: '',
    update_status: 'idle',
    version: PAGE_VERSION,
    update_message: '',
    console_state: '',
    console_message: '',
    console_path: '',
    console_path_editing: false,
    console_path_error: '',
    match_summary: '',
    gsi_summary: '',
  };
}

export const closedMyComplaints: NativeMyComplaintsState = Object.freeze({ status: 'closed', items: [], message: '' });

export function overlayChangelog(): { version: string; items: string[] } {
  return {
    version: `v${PAGE_VERSION}`,
    items: ['Новый профиль игрока', 'Улучшена стабильность матчей', 'Исправлен поиск'],
  };
}

export function defaultOverlayFooter(): NativeFooterState {
  const changelog = overlayChangelog();
  return {
    popover: 'closed',
    changelog_version: changelog.version,
    changelog_items: changelog.items,
    feedback_text: '',
    feedback_status: 'idle',
    feedback_message: '',
  };
}

export const closedComplaint: NativeComplaintState = Object.freeze({
  status: 'closed',
  match_id: null,
  target: null,
  options: COMPLAINT_CATEGORIES.map(({ value, label }) => ({ value, label })),
  selected_category: DEFAULT_COMPLAINT_CATEGORY,
  description: '',
  evidence_url: '',
  message: '',
});

/** The closed complaint of a snapshot: unlike the page's own closed editor it carries no options. */
export const SNAPSHOT_CLOSED_COMPLAINT: NativeComplaintState = Object.freeze({ ...closedComplaint, options: [] });

// ----- search -----

export function openSearch(s: NativeRegistrySearchState): NativeRegistrySearchState {
  return s.status === 'closed' ? { status: 'editing', query: '', results: [], message: '' } : s;
}

export function editSearchQuery(s: NativeRegistrySearchState, action: NativeOverlayAction): NativeRegistrySearchState {
  if (s.status === 'closed' || action.action === 'search_submit') return s;
  if (action.action === 'search_close') return closedSearch;
  if (action.action === 'search_backspace') {
    return { status: 'editing', query: withoutLastCharacter(s.query), results: [], message: '' };
  }
  if (action.action === 'search_append') {
    return { status: 'editing', query: firstCharacters(s.query + (action.value ?? ''), MAX_QUERY), results: [], message: '' };
  }
  return s;
}

export function startSearch(s: NativeRegistrySearchState): NativeRegistrySearchState {
  return isSearchableQuery(s.query) ? { ...s, status: 'loading', results: [], message: '' } : s;
}

export function searchFailed(query: string, message: string): NativeRegistrySearchState {
  return { status: 'error', query, results: [], message };
}

// ----- settings -----

export function updateMessage(update: UpdateState): string {
  switch (update.status) {
    case 'checking':
      return 'Проверяем обновления…';
    case 'up_to_date':
      return 'Установлена актуальная версия';
    case 'available':
      return update.nextVersion ? `Доступна ${update.nextVersion}` : 'Доступно обновление';
    case 'downloading':
      return update.progress === null ? 'Скачивание обновления…' : `Скачивание ${update.progress}%`;
    case 'installing':
      return 'Устанавливаем обновление…';
    case 'error':
      return 'Не удалось обновить ORLU';
    default:
      return '';
  }
}

/** The settings fields the update controller's state fills. */
export function withUpdateState(settings: NativeSettingsState, update: UpdateState): NativeSettingsState {
  const message = updateMessage(update);
  if (settings.update_status === update.status && settings.version === update.currentVersion && settings.update_message === message) {
    return settings;
  }
  return { ...settings, update_status: update.status, version: update.currentVersion, update_message: message };
}

// ----- own complaints -----

export const loadingMyComplaints: NativeMyComplaintsState = Object.freeze({ status: 'loading', items: [], message: '' });

export function loadedMyComplaints(incidents: readonly OwnIncident[]): NativeMyComplaintsState {
  if (incidents.length === 0) return { status: 'empty', items: [], message: 'Отправленных жалоб нет' };
  return {
    status: 'loaded',
    items: incidents.slice(0, MAX_OWN_COMPLAINTS).map((incident) => ({
      incident_id: incident.incident_id,
      target: complaintTargetName(incident),
      dota_id: incident.resolved_player_id,
      category: complaintCategoryLabel(incident.category),
      status: incident.status,
      created_at: incident.created_at,
      match_id: incident.match_id,
      description: firstCharacters(incident.description, MAX_OWN_COMPLAINT_TEXT),
      has_media: incident.evidence_url !== null && incident.evidence_url !== '',
      moderation_comment: firstCharacters(incident.moderation_comment ?? '', MAX_OWN_COMPLAINT_TEXT),
    })),
    message: '',
  };
}

export function myComplaintsFailed(failure: unknown): NativeMyComplaintsState {
  return { status: 'error', items: [], message: ownComplaintsErrorText(failure) };
}

// ----- footer feedback -----

const feedbackLocked = (f: NativeFooterState) => f.feedback_status === 'submitting' || f.feedback_status === 'success';

export function editFeedback(f: NativeFooterState, action: NativeOverlayAction): NativeFooterState {
  if (feedbackLocked(f) || f.popover !== 'feedback') return f;
  if (action.action === 'footer_feedback_append') {
    return {
      ...f,
      feedback_text: firstCharacters(f.feedback_text + (action.value ?? ''), MAX_FEEDBACK),
      feedback_status: 'editing',
      feedback_message: '',
    };
  }
  if (action.action === 'footer_feedback_backspace') {
    return { ...f, feedback_text: withoutLastCharacter(f.feedback_text), feedback_status: 'editing', feedback_message: '' };
  }
  return f;
}

export function startFeedback(f: NativeFooterState): NativeFooterState {
  if (f.popover !== 'feedback' || feedbackLocked(f)) return f;
  if (characterCount(f.feedback_text.trim()) < MIN_FEEDBACK) {
    return { ...f, feedback_status: 'validation_error', feedback_message: 'Введите хотя бы 3 символа.' };
  }
  return { ...f, feedback_status: 'submitting', feedback_message: 'Отправляем…' };
}

export function feedbackSent(f: NativeFooterState): NativeFooterState {
  if (f.feedback_status !== 'submitting') return f;
  return { ...f, feedback_text: '', feedback_status: 'success', feedback_message: 'Спасибо! Пожелание отправлено.' };
}

export function feedbackFailed(f: NativeFooterState, failure: unknown): NativeFooterState {
  if (f.feedback_status !== 'submitting') return f;
  const outcome = feedbackFailureOutcome(failure);
  switch (outcome.kind) {
    case 'refused':
      return { ...f, feedback_status: 'validation_error', feedback_message: 'Проверьте текст и попробуйте снова.' };
    case 'rate_limited':
      return {
        ...f,
        feedback_status: 'rate_limited',
        feedback_message:
          outcome.retryAfterSeconds !== undefined
            ? `Слишком много отправок. Попробуйте через ${outcome.retryAfterSeconds} сек.`
            : 'Слишком много отправок. Попробуйте позже.',
      };
    case 'forbidden':
      return { ...f, feedback_status: 'blocked', feedback_message: 'Отправка недоступна для этой установки.' };
    default:
      return { ...f, feedback_status: 'unavailable', feedback_message: 'Не удалось отправить. Попробуйте позже.' };
  }
}

// ----- complaint editor -----

export function openComplaint(matchId: number | null, target: NativeComplaintTarget): NativeComplaintState {
  return { ...closedComplaint, options: [...closedComplaint.options], status: 'editing', match_id: matchId, target };
}

const COMPLAINT_FIELD_CAPS = { description: MAX_DESCRIPTION, evidence_url: MAX_EVIDENCE } as const;
type ComplaintField = keyof typeof COMPLAINT_FIELD_CAPS;
const isComplaintField = (field: string | null): field is ComplaintField => field === 'description' || field === 'evidence_url';

export function editComplaint(c: NativeComplaintState, action: NativeOverlayAction): NativeComplaintState {
  if (c.status !== 'editing' && c.status !== 'error') return c;
  if (action.action === 'select_category') {
    if (!c.options.some((option) => option.value === action.value)) return c;
    return { ...c, selected_category: action.value as string, status: 'editing', message: '' };
  }
  if ((action.action === 'append' || action.action === 'backspace') && isComplaintField(action.field)) {
    const field = action.field;
    const text =
      action.action === 'append'
        ? firstCharacters(c[field] + (action.value ?? ''), COMPLAINT_FIELD_CAPS[field])
        : withoutLastCharacter(c[field]);
    return { ...c, [field]: text, status: 'editing', message: '' };
  }
  return c;
}

export function startComplaintSubmit(c: NativeComplaintState): NativeComplaintState {
  if ((c.status !== 'editing' && c.status !== 'error') || c.target === null) return c;
  return { ...c, status: 'submitting', message: '' };
}

export function finishComplaintSubmit(c: NativeComplaintState, ok: boolean, message: string): NativeComplaintState {
  if (c.status !== 'submitting') return c;
  return { ...c, status: ok ? 'success' : 'error', message };
}

export function complaintStillValid(c: NativeComplaintState, currentMatchId: number | null, rowKeys: readonly string[]): boolean {
  if (c.status === 'closed') return true;
  return currentMatchId !== null && c.match_id === currentMatchId && c.target !== null && rowKeys.includes(c.target.row_key);
}

export interface ComplaintRequestNote {
  matchId: number | null;
  rowKey: string;
  generation: number;
}

export function isCurrentComplaintAnswer(
  request: ComplaintRequestNote,
  currentMatchId: number | null,
  currentGeneration: number,
  editor: NativeComplaintState,
): boolean {
  return request.matchId === currentMatchId && request.generation === currentGeneration && editor.target?.row_key === request.rowKey;
}

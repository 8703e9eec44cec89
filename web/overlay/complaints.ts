// Complaints about players: the categories, the check of the form's values, the service request
// and the texts of its failures. Both windows use these.
import { characterCount } from '../service/characters';
import { ApiHttpError, ApiTimeoutError, ApiUnavailableError } from '../service/errors';
import type { IncidentCreateRequest, OwnIncident } from '../service/records';

export interface ComplaintCategory {
  readonly value: string;
  readonly label: string;
}

/** In the order of the form's choices; the first is the default. */
export const COMPLAINT_CATEGORIES: readonly ComplaintCategory[] = [
  { value: 'griefing', label: 'Руин' },
  { value: 'feeding', label: 'Намеренный фид' },
  { value: 'toxicity', label: 'Токсичность' },
  { value: 'account_buying', label: 'Купленный аккаунт' },
  { value: 'cheating', label: 'Читы' },
  { value: 'other', label: 'Другое' },
];

export const DEFAULT_COMPLAINT_CATEGORY = 'griefing';
export const COMPLAINT_SENT_TEXT = 'Жалоба отправлена на модерацию';
export const DESCRIPTION_LENGTH_TEXT = 'Описание должно содержать от 10 до 2000 символов';
export const EVIDENCE_SCHEME_TEXT = 'Ссылка на медиа должна начинаться с http:// или https://';

export const MIN_DESCRIPTION = 10;
export const MAX_DESCRIPTION = 2000;

export interface ComplaintValues {
  category: string;
  description: string;
  evidenceUrl: string;
}

export function complaintCategoryLabel(value: string): string {
  return COMPLAINT_CATEGORIES.find((category) => category.value === value)?.label ?? value;
}

function isWebUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

/** The first broken rule's message, or null when the values may be sent. Lengths are in characters. */
export function validateComplaint(values: ComplaintValues): string | null {
  const length = characterCount(values.description.trim());
  if (length < MIN_DESCRIPTION || length > MAX_DESCRIPTION) return DESCRIPTION_LENGTH_TEXT;
  const link = values.evidenceUrl.trim();
  if (link !== '' && !isWebUrl(link)) return EVIDENCE_SCHEME_TEXT;
  return null;
}

export interface IncidentRequestInput {
  nickname: string;
  confirmedPlayerId: number | null;
  verifiedDotaId: number | null | undefined;
  matchId: number | null;
  reporterInstallId: string;
  values: ComplaintValues;
}

export function buildIncidentRequest(input: IncidentRequestInput): IncidentCreateRequest {
  const verified = input.verifiedDotaId ?? null;
  const link = input.values.evidenceUrl.trim();
  return {
    player_id: input.confirmedPlayerId,
    dota_id: input.confirmedPlayerId !== null ? null : verified,
    player_name: verified !== null ? input.nickname : null,
    observed_name: input.nickname,
    match_id: input.matchId,
    category: input.values.category,
    description: input.values.description,
    evidence_url: link === '' ? null : link,
    reporter_install_id: input.reporterInstallId,
  };
}

/** Whom a sent complaint was about, as the lists of sent complaints show it. */
export function complaintTargetName(incident: Pick<OwnIncident, 'observed_name'>): string {
  return incident.observed_name ? incident.observed_name : 'Имя не указано';
}

/** Why the list of the complaints sent from this installation could not be loaded. */
export function ownComplaintsErrorText(failure: unknown): string {
  if (failure instanceof ApiTimeoutError) return 'Timeout загрузки жалоб';
  if (failure instanceof ApiUnavailableError) return 'API недоступен';
  return 'Не удалось загрузить жалобы';
}

export function complaintErrorText(failure: unknown): string {
  if (failure instanceof ApiHttpError) {
    if (failure.code === 'verified_player_not_confirmed') {
      return 'Не удалось подтвердить игрока в этом матче. Попробуйте ещё раз через несколько секунд.';
    }
    if (failure.status === 409) return 'Такая жалоба уже отправлялась недавно';
    if (failure.status === 422) return 'Проверьте заполнение формы';
  }
  if (failure instanceof ApiTimeoutError) return 'Превышено время ожидания API';
  if (failure instanceof ApiUnavailableError) return 'API недоступен';
  return 'Не удалось отправить жалобу';
}

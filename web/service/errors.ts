// The four failure classes of the service client. None carries a text meant for the user.

export class ApiUnavailableError extends Error {
  override readonly name = 'ApiUnavailableError';
}

export class ApiTimeoutError extends Error {
  override readonly name = 'ApiTimeoutError';
}

export class ApiHttpError extends Error {
  override readonly name = 'ApiHttpError';
  readonly status: number;
  readonly code: string | null;
  // Declared only, so that the key is missing when the answer gave no wait.
  declare readonly retryAfterSeconds?: number;

  constructor(status: number, code: string | null = null, retryAfterSeconds?: number) {
    super(`orlu API returned HTTP ${status}`);
    this.status = status;
    this.code = code;
    if (retryAfterSeconds !== undefined) this.retryAfterSeconds = retryAfterSeconds;
  }
}

export class ApiInvalidResponseError extends Error {
  override readonly name = 'ApiInvalidResponseError';
}

/** The Russian text the registry searches show for a failed call. */
export function searchErrorText(failure: unknown): string {
  if (failure instanceof ApiTimeoutError) return 'Превышено время ожидания API';
  if (failure instanceof ApiUnavailableError) return 'API недоступен';
  if (failure instanceof ApiHttpError) return `HTTP ошибка (${failure.status})`;
  if (failure instanceof ApiInvalidResponseError) return 'Некорректный ответ API';
  return 'Ошибка поиска';
}

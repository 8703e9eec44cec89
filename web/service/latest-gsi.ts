import { isDateText } from './date-text';
import { ApiInvalidResponseError } from './errors';
import { isJsonObject } from './record-checks';
import type { LatestGsi } from './records';

/** The answer of `getLatestGsi`: `payload` must be present; the time is `receivedAt`, else `received_at`. */
export function readLatestGsi(body: unknown): LatestGsi {
  if (!isJsonObject(body) || !Object.hasOwn(body, 'payload')) throw new ApiInvalidResponseError('Invalid GSI response');
  const camel = body['receivedAt'];
  const receivedAt = camel === null || camel === undefined ? body['received_at'] : camel;
  if (!isDateText(receivedAt)) throw new ApiInvalidResponseError('Invalid GSI timestamp');
  return { receivedAt, payload: body['payload'] };
}

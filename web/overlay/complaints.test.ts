import { describe, expect, it } from 'vitest';
import { ApiHttpError, ApiInvalidResponseError, ApiTimeoutError, ApiUnavailableError } from '../service/errors';
import { buildIncidentRequest, complaintErrorText, DESCRIPTION_LENGTH_TEXT, EVIDENCE_SCHEME_TEXT, validateComplaint } from './complaints';

const values = (description: string, evidenceUrl = '') => ({ category: 'griefing', description, evidenceUrl });

describe('validateComplaint', () => {
  it.each([
    [values('  123456789  '), DESCRIPTION_LENGTH_TEXT],
    [values('1234567890'), null],
    [values('x'.repeat(2001)), DESCRIPTION_LENGTH_TEXT],
    [values('1234567890', '   '), null],
    [values('1234567890', 'ftp://x.test/a'), EVIDENCE_SCHEME_TEXT],
    [values('1234567890', 'not a url'), EVIDENCE_SCHEME_TEXT],
    [values('short', 'ftp://x'), DESCRIPTION_LENGTH_TEXT],
    [values('1234567890', ' https://x.test/v.mp4 '), null],
    // Characters are code points: five emoji are five characters, a thousand and one are within 2000.
    [values('😀'.repeat(5)), DESCRIPTION_LENGTH_TEXT],
    [values(` ${'😀'.repeat(9)} `), DESCRIPTION_LENGTH_TEXT],
    [values('😀'.repeat(10)), null],
    [values('😀'.repeat(1001)), null],
    [values('😀'.repeat(2000)), null],
    [values('😀'.repeat(2001)), DESCRIPTION_LENGTH_TEXT],
  ])('%#', (input, message) => {
    expect(validateComplaint(input)).toBe(message);
  });
});

describe('buildIncidentRequest', () => {
  const base = { matchId: 8000000001, reporterInstallId: 'id-1', values: values(' описание игрока ', '   ') };
  it.each([
    [
      'registry ID and verified Dota ID',
      { nickname: 'Ник', confirmedPlayerId: 55, verifiedDotaId: 1001 },
      { player_id: 55, dota_id: null, player_name: 'Ник' },
    ],
    ['a live row', { nickname: 'Ник', confirmedPlayerId: null, verifiedDotaId: 1001 }, { player_id: null, dota_id: 1001, player_name: 'Ник' }],
    ['a name candidate', { nickname: 'Ник', confirmedPlayerId: null, verifiedDotaId: null }, { player_id: null, dota_id: null, player_name: null }],
  ])('%s', (_name, target, ids) => {
    expect(buildIncidentRequest({ ...base, ...target })).toEqual({
      ...ids,
      observed_name: 'Ник',
      match_id: 8000000001,
      category: 'griefing',
      description: ' описание игрока ',
      evidence_url: null,
      reporter_install_id: 'id-1',
    });
  });
  it('sends the trimmed link and a missing match as null', () => {
    const request = buildIncidentRequest({ ...base, matchId: null, nickname: 'n', confirmedPlayerId: null, verifiedDotaId: null, values: values('1234567890', ' https://x.test/a ') });
    expect([request.match_id, request.evidence_url]).toEqual([null, 'https://x.test/a']);
  });
});

describe('complaintErrorText', () => {
  it.each([
    [new ApiHttpError(422, 'verified_player_not_confirmed'), 'Не удалось подтвердить игрока в этом матче. Попробуйте ещё раз через несколько секунд.'],
    [new ApiHttpError(409), 'Такая жалоба уже отправлялась недавно'],
    [new ApiHttpError(422), 'Проверьте заполнение формы'],
    [new ApiTimeoutError(), 'Превышено время ожидания API'],
    [new ApiUnavailableError(), 'API недоступен'],
    [new ApiInvalidResponseError('x'), 'Не удалось отправить жалобу'],
    [new ApiHttpError(500), 'Не удалось отправить жалобу'],
  ])('%#', (failure, text) => {
    expect(complaintErrorText(failure)).toBe(text);
  });
});

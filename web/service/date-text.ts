// Date texts of the service and of HTTP headers, read by fixed grammars (Date.parse accepts far too
// much and differs between engines). Accepted:
//   ISO 8601 date-times: 2024-05-01T12:30:00Z, 2024-05-01 12:30:00.123456+03:00, 2024-05-01T12:30
//     (a time without a zone is UTC, as the service writes it)
//   HTTP dates: Sun, 06 Nov 1994 08:49:37 GMT; Sunday, 06-Nov-94 08:49:37 GMT; Sun Nov  6 08:49:37 1994

const ISO_DATE_TIME =
  /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?$/;
const IMF_FIXDATE = /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d{2}) ([A-Z][a-z]{2}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$/;
const RFC_850_DATE =
  /^(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\d{2})-([A-Z][a-z]{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$/;
const ASCTIME_DATE = /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ( \d|\d{2}) (\d{2}):(\d{2}):(\d{2}) (\d{4})$/;

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MS_PER_DAY = 86_400_000;

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  return [31, isLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1] ?? 0;
}

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

interface DateTimeFields {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  millisecond: number;
}

function toEpochMs(f: DateTimeFields): number | null {
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month)) return null;
  if (f.hour > 23 || f.minute > 59 || f.second > 59) return null;
  const days = daysFromCivil(f.year, f.month, f.day);
  return days * MS_PER_DAY + ((f.hour * 60 + f.minute) * 60 + f.second) * 1000 + f.millisecond;
}

function weekdayOf(epochMs: number): string {
  const days = Math.floor(epochMs / MS_PER_DAY);
  return WEEKDAYS[(((days + 4) % 7) + 7) % 7] ?? '';
}

function parseIso(text: string): number | null {
  const m = ISO_DATE_TIME.exec(text);
  if (!m) return null;
  const fraction = m[7] ?? '';
  const local = toEpochMs({
    year: Number(m[1]),
    month: Number(m[2]),
    day: Number(m[3]),
    hour: Number(m[4]),
    minute: Number(m[5]),
    second: Number(m[6] ?? '0'),
    millisecond: Number(fraction.padEnd(3, '0').slice(0, 3)),
  });
  if (local === null) return null;
  if (m[9] === undefined) return local;
  const offsetHours = Number(m[10]);
  const offsetMinutes = Number(m[11] ?? '0');
  if (offsetHours > 23 || offsetMinutes > 59) return null;
  const offsetMs = (offsetHours * 60 + offsetMinutes) * 60_000;
  return m[9] === '+' ? local - offsetMs : local + offsetMs;
}

function parseHttpDate(text: string): number | null {
  let weekday: string;
  let fields: DateTimeFields;
  let m = IMF_FIXDATE.exec(text);
  if (m) {
    weekday = m[1] ?? '';
    fields = {
      day: Number(m[2]),
      month: MONTHS.indexOf(m[3] ?? '') + 1,
      year: Number(m[4]),
      hour: Number(m[5]),
      minute: Number(m[6]),
      second: Number(m[7]),
      millisecond: 0,
    };
  } else if ((m = RFC_850_DATE.exec(text))) {
    weekday = (m[1] ?? '').slice(0, 3);
    const shortYear = Number(m[4]);
    fields = {
      day: Number(m[2]),
      month: MONTHS.indexOf(m[3] ?? '') + 1,
      year: shortYear < 70 ? 2000 + shortYear : 1900 + shortYear,
      hour: Number(m[5]),
      minute: Number(m[6]),
      second: Number(m[7]),
      millisecond: 0,
    };
  } else if ((m = ASCTIME_DATE.exec(text))) {
    weekday = m[1] ?? '';
    fields = {
      month: MONTHS.indexOf(m[2] ?? '') + 1,
      day: Number((m[3] ?? '').trim()),
      hour: Number(m[4]),
      minute: Number(m[5]),
      second: Number(m[6]),
      year: Number(m[7]),
      millisecond: 0,
    };
  } else {
    return null;
  }
  const epochMs = toEpochMs(fields);
  return epochMs !== null && weekdayOf(epochMs) === weekday ? epochMs : null;
}

/** Milliseconds since the Unix epoch of a date text, or null when it is not one. */
export function parseDateText(text: string): number | null {
  return parseIso(text) ?? parseHttpDate(text);
}

export function isDateText(value: unknown): value is string {
  return typeof value === 'string' && parseDateText(value) !== null;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

/**
 * The local calendar date of a moment as Russian short dates read, "17.12.2026" (what
 * toLocaleDateString('ru-RU') gives, built here without the engine's locale data, which a
 * first date format loads into the page for good).
 */
export function localDateText(epochMs: number): string {
  const at = new Date(epochMs);
  return `${twoDigits(at.getDate())}.${twoDigits(at.getMonth() + 1)}.${at.getFullYear()}`;
}

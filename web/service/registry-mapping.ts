// Registry answers are carried through field by field without a record check; only the fields the
// page shows are shaped. A body of the wrong shape fails with a TypeError, outside the client's
// error classes.
import { normalizeRegistryStatus } from './names';
import type { RegistryIncident, RegistryPlayer, RegistrySuggestion, ViolationCount } from './records';

type JsonObject = Record<string, unknown>;

function asObject(value: unknown, what: string): JsonObject {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new TypeError(`${what} is not an object`);
  return value as JsonObject;
}

function asList(value: unknown, what: string): unknown[] {
  if (!Array.isArray(value)) throw new TypeError(`${what} is not a list`);
  return value;
}

// Names are texts; a missing one reads as empty rather than as "undefined".
function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  return value === null || value === undefined ? '' : String(value);
}

function mapIncident(value: unknown): RegistryIncident {
  const incident = asObject(value, 'registry incident');
  const matchId = incident['matchId'];
  return { ...incident, type: incident['type'], matchId: matchId === null || matchId === undefined ? '—' : matchId };
}

function mapViolation(value: unknown): ViolationCount {
  const violation = asObject(value, 'violation count');
  return { type: violation['type'], count: violation['count'] };
}

export function mapRegistryPlayer(body: unknown): RegistryPlayer {
  const player = asObject(body, 'registry player');
  const last = player['lastConfirmedIncident'];
  return {
    id: textOf(player['id']),
    officialName: textOf(player['officialName']),
    professionalName: textOf(player['professionalName']),
    status: normalizeRegistryStatus(player['status']),
    reportsThisWeek: player['reportsThisWeek'],
    reports30Days: player['reports30Days'],
    reportsTotal: player['reportsTotal'],
    violationBreakdown: asList(player['violationBreakdown'], 'violationBreakdown').map(mapViolation),
    manuallyModerated: player['manuallyModerated'],
    lastConfirmedIncident: last === null || last === undefined ? null : mapIncident(last),
    incidents: asList(player['incidents'], 'incidents').map(mapIncident),
  };
}

export function mapRegistrySuggestion(element: JsonObject): RegistrySuggestion {
  return {
    id: textOf(element['id']),
    officialName: textOf(element['officialName']),
    professionalName: textOf(element['professionalName']),
    status: normalizeRegistryStatus(element['status']),
  };
}

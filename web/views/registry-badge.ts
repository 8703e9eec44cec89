// The registry badge of a table row, and the allow-lists through which outside values become classes.
import type { ParticipantRow } from '../match/match-identity';
import type { FormClassificationKey } from '../match/insight-presentation';
import { NO_STATUS_LABEL } from '../service/names';

export type RowTone = 'gray' | 'yellow';

export interface RegistryBadge {
  tone: RowTone;
  label: string;
  count: number;
}

export function registryBadge(row: ParticipantRow, awaitingIdentity: boolean): RegistryBadge {
  if (awaitingIdentity) return { tone: 'gray', label: 'Ожидание ID', count: 0 };
  const count = row.registry_confirmed_incidents ?? 0;
  return { tone: count > 0 ? 'yellow' : 'gray', label: row.registry_status ?? NO_STATUS_LABEL, count };
}

const FORM_CLASSES: ReadonlySet<string> = new Set<FormClassificationKey>(['excellent', 'good', 'average', 'poor', 'ruiner']);
const INCIDENT_STATUS_CLASSES: ReadonlySet<string> = new Set(['pending', 'approved', 'rejected']);

export function formClass(key: string | null | undefined): string {
  return key && FORM_CLASSES.has(key) ? `form-${key}` : 'form-unknown';
}

export function incidentStatusClass(status: string): string {
  return INCIDENT_STATUS_CLASSES.has(status) ? `status-${status}` : 'status-other';
}

export function resultClass(result: string): string {
  return result === 'W' ? 'result-win' : result === 'L' ? 'result-loss' : 'result-other';
}

// What the update views show of an UpdateState: the dialog, the settings row, and the overlay's
// settings panel and footer read the same texts.
import type { UpdateState } from './update-controller';

/** The bar's fill while the total is unknown. */
export const UNKNOWN_PROGRESS_FILL = 12;

export function updateBusy(state: UpdateState): boolean {
  return state.status === 'downloading' || state.status === 'installing';
}

/** The dialog is up while a version is on offer and the flow is past the check. */
export function updateDialogVisible(state: UpdateState): boolean {
  return (
    state.nextVersion !== null &&
    (state.status === 'available' || state.status === 'downloading' || state.status === 'installing' || state.status === 'error')
  );
}

export function updateProgressFill(state: UpdateState): number {
  return state.progress ?? UNKNOWN_PROGRESS_FILL;
}

export function updateProgressLabel(state: UpdateState): string {
  if (state.status === 'installing') return 'Устанавливаем…';
  if (state.progress === null) return 'Загружаем…';
  return `Загружено ${state.progress}%`;
}

export function updateDialogActionText(state: UpdateState): string {
  return state.status === 'error' ? 'Повторить' : 'Обновить';
}

/** The settings row's hint, or null for none. */
export function updateSettingHint(state: UpdateState): string | null {
  if (state.status === 'up_to_date') return 'Установлена последняя версия';
  if (state.status === 'checking') return 'Проверяем…';
  if (state.nextVersion !== null) return `Доступна ${state.nextVersion}`;
  return state.error;
}

export function updateSettingActionText(state: UpdateState): string {
  if (state.status === 'available') return 'Обновить';
  if (state.status === 'error') return 'Повторить';
  return 'Проверить обновления';
}

export function updateSettingActionDisabled(state: UpdateState): boolean {
  return state.status === 'checking' || updateBusy(state);
}

import { describe, expect, it } from 'vitest';
import { INITIAL_UPDATE_STATE, type UpdateState } from './update-controller';
import {
  updateDialogActionText,
  updateDialogVisible,
  updateProgressFill,
  updateProgressLabel,
  updateSettingActionDisabled,
  updateSettingActionText,
  updateSettingHint,
} from './update-presentation';

const state = (fields: Partial<UpdateState>): UpdateState => ({ ...INITIAL_UPDATE_STATE, ...fields });
const offer = { nextVersion: '1.0.7' };

describe('update texts', () => {
  it.each<[Partial<UpdateState>, boolean]>([
    [{ status: 'available', ...offer }, true],
    [{ status: 'downloading', ...offer }, true],
    [{ status: 'installing', ...offer }, true],
    [{ status: 'error', ...offer }, true],
    [{ status: 'error' }, false],
    [{ status: 'checking', ...offer }, false],
    [{ status: 'idle' }, false],
  ])('the dialog is shown for %j: %s', (fields, shown) => {
    expect(updateDialogVisible(state(fields))).toBe(shown);
  });

  it.each<[Partial<UpdateState>, number, string]>([
    [{ status: 'downloading', progress: null }, 12, 'Загружаем…'],
    [{ status: 'downloading', progress: 0 }, 0, 'Загружено 0%'],
    [{ status: 'downloading', progress: 67 }, 67, 'Загружено 67%'],
    [{ status: 'installing', progress: 100 }, 100, 'Устанавливаем…'],
  ])('progress of %j fills %i with %s', (fields, fill, label) => {
    expect(updateProgressFill(state(fields))).toBe(fill);
    expect(updateProgressLabel(state(fields))).toBe(label);
  });

  it.each<[Partial<UpdateState>, string | null, string, boolean, string]>([
    [{ status: 'idle' }, null, 'Проверить обновления', false, 'Обновить'],
    [{ status: 'checking' }, 'Проверяем…', 'Проверить обновления', true, 'Обновить'],
    [{ status: 'up_to_date' }, 'Установлена последняя версия', 'Проверить обновления', false, 'Обновить'],
    [{ status: 'available', ...offer }, 'Доступна 1.0.7', 'Обновить', false, 'Обновить'],
    [{ status: 'downloading', ...offer }, 'Доступна 1.0.7', 'Проверить обновления', true, 'Обновить'],
    [{ status: 'error', error: 'Сбой' }, 'Сбой', 'Повторить', false, 'Повторить'],
    [{ status: 'error', error: 'Сбой', ...offer }, 'Доступна 1.0.7', 'Повторить', false, 'Повторить'],
  ])('for %j the row hints %s with the button %s (disabled %s); the dialog offers %s', (fields, hint, action, disabled, dialogAction) => {
    expect(updateSettingHint(state(fields))).toBe(hint);
    expect(updateSettingActionText(state(fields))).toBe(action);
    expect(updateSettingActionDisabled(state(fields))).toBe(disabled);
    expect(updateDialogActionText(state(fields))).toBe(dialogAction);
  });
});

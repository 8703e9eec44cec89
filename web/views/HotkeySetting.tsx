// The opening-hotkey row of the settings panel. It is built afresh each time the panel opens:
// it asks the back end for its hotkey and captures a new one from the keyboard.
import { useEffect, useState } from 'preact/hooks';
import { HOTKEY_SETTING_TEXTS, HotkeySettingState } from '../settings/hotkey-setting';
import type { KeyValueStorage } from '../service/installation-id';
import type { InvokeCommand } from '../service/shell';
import { useModel } from './use-model';

export interface HotkeySettingProps {
  invoke: InvokeCommand;
  storage?: KeyValueStorage;
}

export function HotkeySetting({ invoke, storage }: HotkeySettingProps) {
  const [row] = useState(() => new HotkeySettingState({ invoke, target: window, ...(storage && { storage }) }));
  useEffect(() => {
    row.start();
    return () => row.dispose();
  }, [row]);
  const view = useModel(row);
  return (
    <section class="settings-row hotkey-setting">
      <div>
        <h3>Открыть ORLU</h3>
        <p class="hotkey-value">{view.capturing ? view.prompt : view.current}</p>
        <p class="hint">{view.error || HOTKEY_SETTING_TEXTS.hint}</p>
      </div>
      <div class="row-actions">
        <button type="button" onClick={() => (view.capturing ? row.cancelCapture() : void row.beginCapture())}>
          {view.capturing ? 'Отмена' : 'Изменить'}
        </button>
        <button type="button" disabled={row.resetDisabled()} onClick={() => void row.reset()}>
          Сбросить
        </button>
      </div>
    </section>
  );
}

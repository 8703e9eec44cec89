// The update row of the settings panel: the running version, the flow's hint and its one action.
import { RefreshCw } from 'lucide-preact';
import type { UpdateController } from '../settings/update-controller';
import { updateSettingActionDisabled, updateSettingActionText, updateSettingHint } from '../settings/update-presentation';
import { useModel } from './use-model';

export function UpdateSetting({ controller }: { controller: UpdateController }) {
  const state = useModel(controller);
  const hint = updateSettingHint(state);
  return (
    <section class="settings-row update-setting">
      <div>
        <h3>Обновления</h3>
        <p>{`Текущая версия: ${state.currentVersion}`}</p>
        {hint !== null && <p class="hint">{hint}</p>}
      </div>
      <button type="button" disabled={updateSettingActionDisabled(state)} onClick={() => void controller.primaryAction()}>
        <RefreshCw size={14} aria-hidden="true" />
        {updateSettingActionText(state)}
      </button>
    </section>
  );
}

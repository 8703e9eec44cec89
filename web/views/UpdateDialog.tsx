// The update offer over the main window: shown while a newer version is on offer, with the
// download progress and the primary action. Building it schedules the start check.
import { Download } from 'lucide-preact';
import { useEffect } from 'preact/hooks';
import type { UpdateController } from '../settings/update-controller';
import {
  updateBusy,
  updateDialogActionText,
  updateDialogVisible,
  updateProgressFill,
  updateProgressLabel,
} from '../settings/update-presentation';
import { useModel } from './use-model';

export interface UpdateDialogProps {
  controller: UpdateController;
  /** Outside the shell no check starts by itself. */
  insideShell: boolean;
}

export function UpdateDialog({ controller, insideShell }: UpdateDialogProps) {
  const state = useModel(controller);
  useEffect(() => controller.scheduleStartCheck(insideShell), [controller, insideShell]);
  if (!updateDialogVisible(state)) return null;
  const busy = updateBusy(state);
  const fill = updateProgressFill(state);
  return (
    <div class="modal-backdrop">
      <div class="update-dialog" role="dialog" aria-modal="true" aria-labelledby="update-dialog-title">
        <p class="eyebrow">Обновление orlu</p>
        <h2 id="update-dialog-title">{`Доступна версия ${state.nextVersion ?? ''}`}</h2>
        <p class="update-versions">{`Текущая: ${state.currentVersion} · Новая: ${state.nextVersion ?? ''}`}</p>
        {state.notes !== null && <p class="update-notes">{state.notes}</p>}
        {busy && (
          <div class="update-progress">
            <div class="progress-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={fill}>
              <div class="progress-fill" style={{ width: `${fill}%` }} />
            </div>
            <span>{updateProgressLabel(state)}</span>
          </div>
        )}
        {state.error !== null && (
          <p class="update-error" role="alert">
            {state.error}
          </p>
        )}
        <div class="dialog-actions">
          <button type="button" disabled={busy} onClick={() => controller.dismiss()}>
            Позже
          </button>
          <button type="button" class="primary" disabled={busy} onClick={() => void controller.primaryAction()}>
            <Download size={14} aria-hidden="true" />
            {updateDialogActionText(state)}
          </button>
        </div>
      </div>
    </div>
  );
}

// The main window's complaint form: a modal over the match screen, drawn from the complaint model
// the overlay uses too. One send at a time; a failure keeps what was typed and shows the service's reason. The page's own check alone decides what may
// be sent (the engine's checks are off), so its messages are the ones the user reads.
import { useEffect, useMemo, useRef } from 'preact/hooks';
import type { ComplaintTarget } from '../match/match-identity';
import { ComplaintModel } from '../overlay/complaint-model';
import { COMPLAINT_CATEGORIES, MAX_DESCRIPTION } from '../overlay/complaints';
import { characterCount } from '../service/characters';
import { ModalBackdrop, ModalHead } from './Modal';
import { usePageServices } from './page-services';
import { useModel } from './use-model';

export interface ComplaintFormProps {
  target: ComplaintTarget;
  matchId: number | null;
  installationId: string;
  onClose: () => void;
  /** The service accepted the complaint, whether or not this form (`formShown`) is still open. */
  onAccepted: (nickname: string, matchId: number | null, formShown: boolean) => void;
  /** The complaint was accepted while this form was open. */
  onSuccess: () => void;
}

export function ComplaintForm({ target, matchId, installationId, onClose, onAccepted, onSuccess }: ComplaintFormProps) {
  const { api, window: windowBridge } = usePageServices();
  const shown = useRef(true);
  // One model per shown form: the match screen keys every opened form by a generation of its own,
  // so a form that was closed or replaced is gone and its answer changes no form; an accepted
  // complaint is still told through `onAccepted`.
  const model = useMemo(() => {
    const form = new ComplaintModel({
      api,
      installationId: () => installationId,
      onSent: (sent, sentMatch) => onAccepted(sent.nickname, sentMatch, shown.current),
    });
    const verified = target.verifiedDotaId ?? null;
    form.open(matchId, { row_key: '', nickname: target.nickname, confirmed_player_id: target.confirmedPlayerId, verified_dota_id: verified });
    return form;
    // The form's target and match are fixed for its life (a new target is a new form).
  }, [api]);
  useEffect(
    () => () => {
      shown.current = false;
      model.dispose();
    },
    [model],
  );
  const form = useModel(model);
  const finishInput = () => windowBridge.finishSearchInput().catch(() => undefined);
  const close = () => {
    finishInput();
    onClose();
  };
  const submit = async (event: Event) => {
    event.preventDefault();
    if (await model.submit()) {
      onSuccess();
      finishInput();
    }
  };
  const values = { category: form.selected_category, description: form.description, evidenceUrl: form.evidence_url };
  const edit = (change: Partial<typeof values>) => model.setValues(change);
  const message = form.status === 'error' ? form.message : '';
  const sending = form.status === 'submitting';
  const confirmed = target.confirmedPlayerId !== null || target.verifiedDotaId !== undefined;
  return (
    <ModalBackdrop onClose={close}>
      <form
        class="complaint-form"
        role="dialog"
        aria-modal="true"
        aria-label="Новая жалоба"
        onMouseDown={() => windowBridge.beginSearchInput().catch(() => undefined)}
        onSubmit={submit}
        noValidate
      >
        <ModalHead eyebrow="Новая жалоба" title={target.nickname} titleClass="complaint-title" onClose={close} />
        <div class="form-grid">
          <label>
            <span>Имя игрока</span>
            <input type="text" disabled value={target.nickname} />
          </label>
          <label>
            <span>MatchID</span>
            <input type="text" disabled value={matchId === null ? 'Не получен' : String(matchId)} />
          </label>
        </div>
        <label>
          <span>Категория</span>
          <select name="category" value={values.category} onChange={(event) => edit({ category: event.currentTarget.value })}>
            {COMPLAINT_CATEGORIES.map((category) => (
              <option key={category.value} value={category.value}>
                {category.label}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span>Описание</span>
          <textarea
            name="description"
            value={values.description}
            onInput={(event) => edit({ description: event.currentTarget.value })}
          />
          <span class="counter mono">{`${characterCount(values.description)}/${MAX_DESCRIPTION}`}</span>
        </label>
        <label>
          <span>Добавить медиа</span>
          <input
            name="evidence"
            type="text"
            inputMode="url"
            placeholder="https://..."
            value={values.evidenceUrl}
            onInput={(event) => edit({ evidenceUrl: event.currentTarget.value })}
          />
        </label>
        <p class="identity-line">{confirmed ? 'ID подтверждён' : 'ID будет определён после матча'}</p>
        {message !== '' && (
          <p class="form-error" role="alert">
            {message}
          </p>
        )}
        <div class="modal-actions">
          <button type="button" onClick={close}>
            Отмена
          </button>
          <button type="submit" class="primary" disabled={sending}>
            {sending ? 'Отправка…' : 'Отправить'}
          </button>
        </div>
      </form>
    </ModalBackdrop>
  );
}

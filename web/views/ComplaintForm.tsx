// The main window's complaint form: a modal over the match screen. One send at a time; a failure
// keeps what was typed and shows the service's reason. The page's own check alone decides what may
// be sent (the engine's checks are off), so its messages are the ones the user reads.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ComplaintTarget } from '../match/match-identity';
import {
  buildIncidentRequest,
  COMPLAINT_CATEGORIES,
  complaintErrorText,
  DEFAULT_COMPLAINT_CATEGORY,
  MAX_DESCRIPTION,
  validateComplaint,
  type ComplaintValues,
} from '../overlay/complaints';
import { characterCount } from '../service/characters';
import { ModalBackdrop, ModalHead } from './Modal';
import { usePageServices } from './page-services';

export interface ComplaintFormProps {
  target: ComplaintTarget;
  matchId: number | null;
  installationId: string;
  onClose: () => void;
  onSuccess: () => void;
}

export function ComplaintForm({ target, matchId, installationId, onClose, onSuccess }: ComplaintFormProps) {
  const { api, window: windowBridge } = usePageServices();
  const [values, setValues] = useState<ComplaintValues>({ category: DEFAULT_COMPLAINT_CATEGORY, description: '', evidenceUrl: '' });
  const [message, setMessage] = useState('');
  const [sending, setSending] = useState(false);
  const inFlight = useRef(false);
  // An answer counts only while its form is shown: the match screen keys every opened form by a
  // generation of its own, so a form that was closed or replaced is gone and drops its answer.
  const shown = useRef(true);
  useEffect(
    () => () => {
      shown.current = false;
    },
    [],
  );
  const finishInput = () => windowBridge.finishSearchInput().catch(() => undefined);
  const close = () => {
    finishInput();
    onClose();
  };
  const edit = (change: Partial<ComplaintValues>) => setValues((current) => ({ ...current, ...change }));
  const submit = async (event: Event) => {
    event.preventDefault();
    if (inFlight.current) return;
    const problem = validateComplaint(values);
    if (problem !== null) {
      setMessage(problem);
      return;
    }
    inFlight.current = true;
    setSending(true);
    setMessage('');
    try {
      await api.createIncident(
        buildIncidentRequest({
          nickname: target.nickname,
          confirmedPlayerId: target.confirmedPlayerId,
          verifiedDotaId: target.verifiedDotaId,
          matchId,
          reporterInstallId: installationId,
          values,
        }),
      );
      if (!shown.current) return;
      onSuccess();
      finishInput();
    } catch (failure) {
      if (shown.current) setMessage(complaintErrorText(failure));
    } finally {
      if (shown.current) {
        inFlight.current = false;
        setSending(false);
      }
    }
  };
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

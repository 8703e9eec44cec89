// The complaints sent from this installation, reloaded whenever the refresh count or the ID changes;
// an answer that comes after a newer request started (or after the list went away) is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';
import { complaintCategoryLabel, complaintTargetName, ownComplaintsErrorText } from '../overlay/complaints';
import type { OwnIncident } from '../service/records';
import { usePageServices } from './page-services';
import { incidentStatusClass } from './registry-badge';

type ListState = { kind: 'loading' } | { kind: 'list'; items: readonly OwnIncident[] } | { kind: 'error'; message: string };

export function MyComplaintsList({ installationId, refreshCount }: { installationId: string; refreshCount: number }) {
  const { api } = usePageServices();
  const [state, setState] = useState<ListState>({ kind: 'loading' });
  const generation = useRef(0);
  useEffect(() => {
    const mine = ++generation.current;
    api.getOwnIncidents(installationId).then(
      (items) => {
        if (generation.current === mine) setState({ kind: 'list', items });
      },
      (failure: unknown) => {
        if (generation.current === mine) setState({ kind: 'error', message: ownComplaintsErrorText(failure) });
      },
    );
    return () => {
      if (generation.current === mine) generation.current += 1;
    };
  }, [api, installationId, refreshCount]);
  return (
    <section class="my-complaints">
      <h3>Мои жалобы</h3>
      {state.kind === 'error' && <p class="list-error">{state.message}</p>}
      {state.kind === 'list' && state.items.length === 0 && <p class="list-empty">Отправленных жалоб нет</p>}
      {state.kind === 'list' && state.items.length > 0 && (
        <ul class="complaint-items">
          {state.items.map((item) => (
            <li key={item.incident_id} class="complaint-item">
              <div class="complaint-item-head">
                <strong>{complaintTargetName(item)}</strong>
                <span class={`status-badge ${incidentStatusClass(item.status)}`}>{item.status}</span>
              </div>
              <p class="complaint-item-line">
                {`${complaintCategoryLabel(item.category)} · MatchID ${item.match_id ?? '—'}`}
              </p>
              {item.moderation_comment ? <p class="moderation-comment">{item.moderation_comment}</p> : null}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

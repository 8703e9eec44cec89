// The own-complaints panel: exists only while open; a press on the backdrop or the cross closes it.
import { X } from 'lucide-preact';
import { MyComplaintsList } from './MyComplaintsList';

export interface OwnComplaintsPanelProps {
  installationId: string;
  refreshCount: number;
  onClose: () => void;
}

export function OwnComplaintsPanel({ installationId, refreshCount, onClose }: OwnComplaintsPanelProps) {
  return (
    <div class="modal-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <section class="settings-panel own-complaints-panel" role="dialog" aria-label="Мои жалобы">
        <header class="modal-head">
          <h2>Мои жалобы</h2>
          <button type="button" class="icon-button" title="Закрыть" onClick={onClose}>
            <X size={16} aria-hidden="true" />
          </button>
        </header>
        <MyComplaintsList installationId={installationId} refreshCount={refreshCount} />
      </section>
    </div>
  );
}

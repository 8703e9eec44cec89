// The own-complaints panel: exists only while open; a press on the backdrop or the cross closes it.
import { ModalBackdrop, ModalHead } from './Modal';
import { MyComplaintsList } from './MyComplaintsList';

export interface OwnComplaintsPanelProps {
  installationId: string;
  refreshCount: number;
  onClose: () => void;
}

export function OwnComplaintsPanel({ installationId, refreshCount, onClose }: OwnComplaintsPanelProps) {
  return (
    <ModalBackdrop onClose={onClose}>
      <section class="settings-panel own-complaints-panel" role="dialog" aria-label="Мои жалобы">
        <ModalHead title="Мои жалобы" onClose={onClose} />
        <MyComplaintsList installationId={installationId} refreshCount={refreshCount} />
      </section>
    </ModalBackdrop>
  );
}

// The pieces every modal of the main window shares: a backdrop that closes on a press outside the
// panel (not inside it), and a head with the small capitals, the title and the cross button.
import type { ComponentChildren } from 'preact';
import { X } from 'lucide-preact';

export function ModalBackdrop({ onClose, closed = false, extraClass = '', children }: {
  onClose: () => void;
  closed?: boolean;
  extraClass?: string;
  children: ComponentChildren;
}) {
  const classes = ['modal-backdrop', extraClass, closed ? 'closed' : ''].filter((name) => name !== '').join(' ');
  return (
    <div class={classes} aria-hidden={closed} onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      {children}
    </div>
  );
}

export function ModalHead({ eyebrow, title, titleClass, onClose }: {
  eyebrow?: string;
  title: string;
  titleClass?: string;
  onClose: () => void;
}) {
  return (
    <header class="modal-head">
      <div>
        {eyebrow !== undefined && <p class="eyebrow">{eyebrow}</p>}
        <h2 class={titleClass}>{title}</h2>
      </div>
      <button type="button" class="icon-button" title="Закрыть" onClick={onClose}>
        <X size={16} aria-hidden="true" />
      </button>
    </header>
  );
}

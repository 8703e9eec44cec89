// The console-log panel of the settings: the back end's console status, a re-read button and the
// log path. Its state lives in the match screen's ConsoleStatusPanelState, which starts it.
import { FileCog, RefreshCw } from 'lucide-preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { consoleMatchLine, type ConsoleStatusPanelState } from '../settings/console-status-panel';
import { useModel } from './use-model';

export function ConsoleStatusPanel({ panel }: { panel: ConsoleStatusPanelState }) {
  const view = useModel(panel);
  const field = useRef<HTMLInputElement>(null);
  // A path longer than the field shows its end (the file and the folders nearest it) while the
  // user is not editing it.
  const showPathEnd = () => {
    const input = field.current;
    if (input && document.activeElement !== input) input.scrollLeft = input.scrollWidth;
  };
  useLayoutEffect(showPathEnd, [view.path]);
  return (
    <section class="settings-row console-panel">
      <div class="console-toolbar">
        <div>
          <p class="eyebrow">Dota console.log</p>
          <strong class="console-message">{view.error || view.snapshot.message}</strong>
        </div>
        <button type="button" disabled={view.busy} onClick={() => void panel.reread()}>
          <RefreshCw size={14} aria-hidden="true" />
          Перечитать status
        </button>
      </div>
      <p class="console-match">{consoleMatchLine(view.snapshot)}</p>
      <details class="console-path" onToggle={showPathEnd}>
        <summary>
          <FileCog size={14} aria-hidden="true" />
          {' Путь к console.log'}
        </summary>
        <div class="console-path-field">
          <input
            ref={field}
            type="text"
            aria-label="Путь к console.log"
            spellcheck={false}
            value={view.path}
            onInput={(event) => panel.setPath(event.currentTarget.value)}
            onFocus={() => panel.focusPath()}
            onBlur={() => {
              panel.blurPath();
              showPathEnd();
            }}
          />
          <button type="button" disabled={view.busy} onClick={() => void panel.savePath()}>
            Сохранить
          </button>
        </div>
      </details>
    </section>
  );
}

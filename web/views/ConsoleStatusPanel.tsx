// The console-log panel of the settings: the back end's console status, a re-read button and the
// log path. Its state lives in the match screen's ConsoleStatusPanelState, which starts it.
import { FileCog, RefreshCw } from 'lucide-preact';
import { consoleMatchLine, type ConsoleStatusPanelState } from '../service/console-status-panel';
import { useObservable } from './use-observable';

export function ConsoleStatusPanel({ panel }: { panel: ConsoleStatusPanelState }) {
  const view = useObservable(panel);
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
      <details class="console-path">
        <summary>
          <FileCog size={14} aria-hidden="true" />
          {' Путь к console.log'}
        </summary>
        <input
          type="text"
          aria-label="Путь к console.log"
          value={view.path}
          onInput={(event) => panel.setPath(event.currentTarget.value)}
          onFocus={() => panel.focusPath()}
          onBlur={() => panel.blurPath()}
        />
        <button type="button" disabled={view.busy} onClick={() => void panel.savePath()}>
          Сохранить
        </button>
      </details>
    </section>
  );
}

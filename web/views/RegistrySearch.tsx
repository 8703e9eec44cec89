// The registry search box of the match screen's toolbar, over the lookup model the overlay's search
// uses too: a Dota ID is looked up exactly, anything else by name; the answers show in a popover
// with a complaint button each.
import { Loader2, Search, X } from 'lucide-preact';
import { useMemo, useState } from 'preact/hooks';
import type { ComplaintTarget } from '../match/match-identity';
import { isSearchableQuery, NO_MATCHES_TEXT, NOT_FOUND_TEXT, searchReportTarget, type RegistryAnswer } from '../overlay/registry-search';
import { RegistrySearchModel } from '../overlay/registry-search-model';
import { usePageServices } from './page-services';
import { NameMatchCard, RegistryPlayerCard } from './RegistryCards';
import { useModel } from './use-model';

export function RegistrySearch({ onReport }: { onReport: (target: ComplaintTarget) => void }) {
  const { api, window: windowBridge } = usePageServices();
  const [text, setText] = useState('');
  const model = useMemo(() => new RegistrySearchModel(api), [api]);
  const state = useModel(model);
  const searchable = isSearchableQuery(text);
  const submit = (event: Event) => {
    event.preventDefault();
    if (isSearchableQuery(text)) void model.search(text);
  };
  const close = () => model.close();
  const report = (answer: RegistryAnswer, index: number) => {
    const target = searchReportTarget(answer, index);
    if (target) onReport(target);
  };
  return (
    <div class="registry-search">
      <form class="search-box" role="search" onSubmit={submit}>
        <Search size={13} aria-hidden="true" />
        <input
          type="search"
          aria-label="Поиск по базе"
          placeholder="Dota ID или ник"
          value={text}
          onInput={(event) => setText(event.currentTarget.value)}
          onFocus={() => windowBridge.beginSearchInput().catch(() => undefined)}
          onBlur={() => windowBridge.finishSearchInput().catch(() => undefined)}
        />
        <button type="submit" disabled={!searchable || state.kind === 'loading'}>
          Найти
        </button>
      </form>
      {state.kind !== 'idle' && (
        <div class="search-popover" role="dialog" aria-label="Поиск по базе">
          <header class="search-popover-head">
            <strong>Поиск по базе</strong>
            <button type="button" class="icon-button" title="Закрыть" onClick={close}>
              <X size={14} aria-hidden="true" />
            </button>
          </header>
          {state.kind === 'loading' && (
            <p class="search-loading">
              <Loader2 size={14} class="spinner" aria-hidden="true" /> Поиск…
            </p>
          )}
          {state.kind === 'error' && <p class="search-error">{state.message}</p>}
          {state.kind === 'dota_id' &&
            (state.player ? (
              <RegistryPlayerCard player={state.player} onReport={() => report(state, 0)} />
            ) : (
              <p class="search-empty">{NOT_FOUND_TEXT}</p>
            ))}
          {state.kind === 'name' &&
            (state.matches.length > 0 ? (
              state.matches.map((match, index) => (
                <NameMatchCard key={`${match.player_id}-${index}`} match={match} onReport={() => report(state, index)} />
              ))
            ) : (
              <p class="search-empty">{NO_MATCHES_TEXT}</p>
            ))}
        </div>
      )}
    </div>
  );
}

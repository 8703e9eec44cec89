// One row of the match table. It redraws only when one of its inputs changes (compared field by
// field); its handlers come from the match screen and stay the same object across redraws.
import { Flag, Pencil } from 'lucide-preact';
import { Component } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { encounterSummary, personalTagLabel, type EncounterRecord } from '../match/encounters';
import { heroThumbnail } from '../match/hero-catalog';
import { HeroStrip } from './hero-views';
import { heroPool, peerSummary, playerForm, rankText} from '../match/insight-presentation';
import type { ParticipantRow } from '../match/match-identity';
import { shownStatus } from '../overlay/registry-search';
import type { PlayerInsight } from '../service/records';
import { complaintCountText, softHyphenated } from './cell-text';
import { FormPopover } from './FormPopover';
import { formClass, registryBadge, resultClass } from './registry-badge';
import { sameProps } from './same-value';

export interface MatchPlayerRowProps {
  item: ParticipantRow;
  note: string;
  encounter: EncounterRecord | null;
  insight: PlayerInsight | null;
  isViewer: boolean;
  awaitingIdentity: boolean;
  insightsLoading: boolean;
  reported: boolean;
  /** Opens the complaint form for this row. */
  onReport: (row: ParticipantRow) => void;
  /** Selects this row for the player card. */
  onDetails: (row: ParticipantRow) => void;
}

const MAX_ROW_RESULTS = 5;

// A figure on one line whose type the stylesheet shrinks by its length (--characters), so that a
// long one still fits its column whole.
function CharacterFitted({ tag: Tag, text, class: className }: { tag: 'span' | 'strong'; text: string; class: string }) {
  return (
    <Tag class={`${className} fitted`} style={{ '--characters': text.length }}>
      {text}
    </Tag>
  );
}

function HeroCell({ item }: { item: ParticipantRow }) {
  return (
    <div class="cell cell-hero">
      {item.hero_image_url ? (
        <img class="hero-picture" src={heroThumbnail(item.hero_image_url)} alt="" width={58} height={33} />
      ) : (
        <span class="hero-picture hero-picture-empty">—</span>
      )}
      <span class="hero-name" title={item.hero_name ?? undefined}>
        {item.hero_name ?? '—'}
      </span>
    </div>
  );
}

function EncounterCell({ isViewer, insight, encounter }: Pick<MatchPlayerRowProps, 'isViewer' | 'insight' | 'encounter'>) {
  if (isViewer) return <div class="cell cell-encounters">Это вы</div>;
  const peers = peerSummary(insight?.peer_stats);
  const tag = encounter ? (personalTagLabel(encounter.personal_tag) ?? '') : '';
  const summary = encounter ? encounterSummary(encounter) : '';
  // The cell's lines, whole, as its tooltip: the column is too narrow for the longest of them.
  const lines = [...(peers ? [`ЗА ${peers.with.compact}`, `ПРОТИВ ${peers.against.compact}`] : ['—']), summary, tag];
  return (
    <div class="cell cell-encounters" title={lines.filter((line) => line !== '').join('\n')}>
      {peers ? (
        <>
          <span class="peer-line">
            <span class="peer-label">ЗА</span> <span class="mono">{peers.with.compact}</span>
          </span>
          <span class="peer-line">
            <span class="peer-label">ПРОТИВ</span> <span class="mono">{peers.against.compact}</span>
          </span>
        </>
      ) : (
        <span>—</span>
      )}
      {encounter && <span class="encounter-summary">{summary}</span>}
      {tag !== '' && <span class="encounter-tag">{tag}</span>}
    </div>
  );
}

function FormCell({
  insight,
  pending,
}: {
  insight: PlayerInsight | null;
  pending: boolean;
}) {
  const [open, setOpen] = useState(false);
  const cell = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  // Attached before the popover is drawn, so an Escape right after opening closes it.
  useLayoutEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!cell.current?.contains(event.target as Node)) setOpen(false);
    };
    // Escape closes the popover and goes no further: the window stays.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    };
    document.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [open]);
  if (pending) return <div class="cell cell-form mono">…</div>;
  const form = playerForm(insight);
  if (!form) return <div class="cell cell-form mono">—</div>;
  const toggle = (event: Event) => {
    event.stopPropagation();
    setOpen((value) => !value);
  };
  return (
    <div class="cell cell-form" ref={cell} onClick={(event) => event.stopPropagation()}>
      <button
        type="button"
        class="form-button"
        ref={trigger}
        aria-expanded={open}
        onClick={toggle}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') event.stopPropagation();
        }}
      >
        {form.games === 0 ? (
          <span class="mono">0 игр</span>
        ) : (
          <>
            <CharacterFitted class="mono form-record" tag="span" text={`${form.wins}W ${form.losses}L · ${Math.round(form.winrate ?? 0)}%`} />
            {form.classification && (
              <span class={`form-label ${formClass(form.classification.key)}`} title={form.classification.label}>
                {form.classification.label}
              </span>
            )}
            <span class="form-results">
              {form.recent_results.slice(0, MAX_ROW_RESULTS).map((result, index) => (
                <span key={index} class={resultClass(result)}>
                  {result}
                </span>
              ))}
            </span>
          </>
        )}
      </button>
      {open && <FormPopover trigger={trigger} insight={insight} />}
    </div>
  );
}

function MatchPlayerRowView(props: MatchPlayerRowProps) {
  const { item, note, insight, isViewer, awaitingIdentity, insightsLoading, reported, onReport, onDetails } = props;
  const badge = registryBadge(item, awaitingIdentity);
  const verified = item.verified_dota_account_id !== null;
  const pending = awaitingIdentity || insightsLoading;
  const select = () => {
    if (verified) onDetails(item);
  };
  const classes = ['match-row', `tone-${badge.tone}`];
  if (verified) classes.push('verified');
  return (
    <div
      class={classes.join(' ')}
      role="row"
      tabIndex={verified ? 0 : -1}
      data-row-key={item.row_key}
      onClick={select}
      onKeyDown={(event) => {
        if (verified && (event.key === 'Enter' || event.key === ' ') && event.target === event.currentTarget) {
          event.preventDefault();
          select();
        }
      }}
    >
      <HeroCell item={item} />
      <div class="cell cell-player">
        <div class="player-line">
          <span class="player-name" title={item.profile_name}>
            {item.profile_name}
          </span>
          {verified && (
            <button
              type="button"
              class="note-button"
              title="Локальная заметка"
              onClick={(event) => {
                event.stopPropagation();
                onDetails(item);
              }}
            >
              <Pencil size={11} aria-hidden="true" />
            </button>
          )}
        </div>
        <div class="player-subline">
          {isViewer && <span class="viewer-badge">Вы</span>}
          {note !== '' && (
            <span class="player-note" title={note}>
              {note}
            </span>
          )}
          {reported && <span class="reported-mark">Жалоба отправлена</span>}
        </div>
      </div>
      <div class="cell cell-registry">
        <span class={`tone-square tone-${badge.tone}`} />
        <span class="registry-label" title={shownStatus(badge.label)}>
          {softHyphenated(shownStatus(badge.label))}
        </span>
      </div>
      <EncounterCell isViewer={isViewer} insight={insight} encounter={props.encounter} />
      <FormCell insight={insight} pending={pending} />
      <div class="cell cell-rank mono">{pending ? '…' : rankText(insight)}</div>
      <div class="cell cell-pool">
        <HeroStrip heroes={heroPool(insight)?.heroes ?? []} loading={pending} />
      </div>
      <div class="cell cell-complaints">
        <div class="complaint-count" title={`${badge.count} жалоб`}>
          <CharacterFitted class="mono" tag="strong" text={complaintCountText(badge.count)} />
          <span>жалоб</span>
        </div>
        <button
          type="button"
          class="report-button"
          onClick={(event) => {
            event.stopPropagation();
            onReport(item);
          }}
        >
          <Flag size={12} aria-hidden="true" />
          Пожаловаться
        </button>
      </div>
    </div>
  );
}

// The row as the table uses it: drawn again only when its inputs differ (a component of its own
// rather than the UI library's compatibility layer, which would hook into every element).
export class MatchPlayerRow extends Component<MatchPlayerRowProps> {
  override shouldComponentUpdate(next: Readonly<MatchPlayerRowProps>): boolean {
    return !sameProps(this.props, next);
  }

  override render(props: MatchPlayerRowProps) {
    return <MatchPlayerRowView {...props} />;
  }
}

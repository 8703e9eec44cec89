// The player card: a modal with the selected row's facts, form, encounter history, personal tag and
// the local note. Closing it (backdrop or cross) gives the keyboard back to the game.
import { Pencil } from 'lucide-preact';
import { useEffect, useMemo, useRef } from 'preact/hooks';
import { PERSONAL_TAGS, personalTagLabel, storedDateMs, type EncounterRecord, type PersonalTag } from '../match/encounters';
import { FormBreakdownTable, HeroStrip } from './hero-views';
import {
  heroPool,
  peerSummary,
  playerForm,
  rankText,
  recentHeroes,
  unavailableText,
  type PeerRecord,
} from '../match/insight-presentation';
import type { ParticipantRow } from '../match/match-identity';
import { NoteEditorModel } from '../match/note-editor-model';
import { MAX_NOTE_CODE_POINTS, type NoteEditor } from '../match/notes';
import { Store } from '../service/model';
import { firstCharacters } from '../service/characters';
import { localDateText } from '../service/date-text';
import { shownStatus } from '../overlay/registry-search';
import type { PlayerInsight } from '../service/records';
import { ModalBackdrop, ModalHead } from './Modal';
import { usePageServices } from './page-services';
import { resultClass } from './registry-badge';
import { useModel } from './use-model';

export interface PlayerCardProps {
  player: ParticipantRow;
  showEncounterHistory: boolean;
  isViewer: boolean;
  encounter: EncounterRecord | null;
  insight: PlayerInsight | null;
  insightsLoading: boolean;
  note: string;
  onPersonalTag: (tag: PersonalTag) => void;
  onSaveNote: (text: string) => void | Promise<void>;
  onReport: () => void;
  onClose: () => void;
}

const RECENT_MATCH_IDS = 5;

function shortDate(text: string | undefined): string {
  const at = storedDateMs(text);
  return at === null ? '—' : localDateText(at);
}

function peerLine(record: PeerRecord): string {
  if (record.games === null || record.games <= 0) return '—';
  return `${record.games} игры · ${record.wins ?? 0}W ${record.losses ?? 0}L · ${record.percent ?? 0}%`;
}

function Fact({ label, children, wide = false }: { label: string; children: preact.ComponentChildren; wide?: boolean }) {
  return (
    <div class={wide ? 'card-fact wide' : 'card-fact'}>
      <span class="card-fact-label">{label}</span>
      <span class="card-fact-value">{children}</span>
    </div>
  );
}

// The draft as typed, cut to the note's 500 characters (maxLength would count UTF-16 units, so an
// emoji would take two); a cut draft is written back to the box with the caret at its end.
function keptNoteDraft(box: HTMLTextAreaElement): string {
  const kept = firstCharacters(box.value, MAX_NOTE_CODE_POINTS);
  if (kept !== box.value) box.value = kept;
  return kept;
}

function NoteSection({ dotaId, note, onSaveNote }: Pick<PlayerCardProps, 'note' | 'onSaveNote'> & { dotaId: number }) {
  const { window: windowBridge } = usePageServices();
  const save = useRef(onSaveNote);
  save.current = onSaveNote;
  // One editor for the card's life, starting from the note as its draft.
  const model = useMemo(
    () =>
      new NoteEditorModel({
        save: async (_, text) => save.current(text),
        cell: new Store<NoteEditor>({ dota_id: null, draft: note, message: '' }),
      }),
    [],
  );
  const editor = useModel(model);
  const editing = editor.dota_id !== null;
  const draft = editor.draft;
  useEffect(() => model.setDraft(note), [model, note]);
  useEffect(() => () => model.dispose(), [model]);
  const finish = () => windowBridge.finishSearchInput().catch(() => undefined);
  return (
    <section class="card-section card-note">
      <div class="card-section-head">
        <h3>Локальная заметка</h3>
        <button
          type="button"
          class="icon-button"
          title="Редактировать заметку"
          onClick={() => {
            model.edit(dotaId, model.getSnapshot().draft);
            windowBridge.beginSearchInput().catch(() => undefined);
          }}
        >
          <Pencil size={13} aria-hidden="true" />
        </button>
      </div>
      {editing ? (
        <div class="note-editor">
          <textarea
            ref={(element) => element?.focus()}
            placeholder="Видна только на этом компьютере"
            value={draft}
            onInput={(event) => model.setDraft(keptNoteDraft(event.currentTarget))}
          />
          <div class="note-actions">
            <button
              type="button"
              class="primary"
              onClick={() => {
                model.commit(dotaId, draft);
                finish();
              }}
            >
              Сохранить
            </button>
            {note !== '' && (
              <button
                type="button"
                onClick={() => {
                  model.commit(dotaId, '');
                  finish();
                }}
              >
                Удалить
              </button>
            )}
          </div>
        </div>
      ) : (
        <p class="card-note-text">{note !== '' ? note : 'Заметки нет'}</p>
      )}
    </section>
  );
}

function HistorySections({ encounter, insight, onPersonalTag }: Pick<PlayerCardProps, 'encounter' | 'insight' | 'onPersonalTag'>) {
  const { window: windowBridge } = usePageServices();
  const peers = peerSummary(insight?.peer_stats);
  const tag = encounter?.personal_tag ?? '';
  const tagLabel = personalTagLabel(tag) ?? '';
  const recentIds = encounter ? [...encounter.match_ids].reverse().slice(0, RECENT_MATCH_IDS) : [];
  return (
    <>
      <section class="card-section card-peers">
        <Fact label="Играли вместе">{peers ? peerLine(peers.with) : '—'}</Fact>
        <Fact label="Играли друг против друга">{peers ? peerLine(peers.against) : '—'}</Fact>
      </section>
      <section class="card-section card-history">
        <h3>Личная история</h3>
        <div class="card-grid two">
          <Fact label="Встреч">{encounter ? encounter.total_encounters : '—'}</Fact>
          <Fact label="Впервые">{shortDate(encounter?.first_seen_at)}</Fact>
          <Fact label="Последняя">{shortDate(encounter?.last_seen_at)}</Fact>
          <Fact label="Последние MatchID">{recentIds.length > 0 ? recentIds.join(' · ') : '—'}</Fact>
        </div>
        <label class="card-tag">
          <span class="card-fact-label">Личная метка</span>
          <select
            value={tag}
            onChange={(event) => onPersonalTag(event.currentTarget.value as PersonalTag)}
            onFocus={() => windowBridge.beginSearchInput().catch(() => undefined)}
            onBlur={() => windowBridge.finishSearchInput().catch(() => undefined)}
          >
            {PERSONAL_TAGS.map((value) => (
              <option key={value} value={value}>
                {personalTagLabel(value) || 'без метки'}
              </option>
            ))}
          </select>
        </label>
        {tagLabel !== '' && <span class="card-tag-label">{tagLabel}</span>}
      </section>
    </>
  );
}

export function PlayerCard(props: PlayerCardProps) {
  const { player, insight, insightsLoading, isViewer, onClose } = props;
  const { window: windowBridge } = usePageServices();
  const close = () => {
    windowBridge.finishSearchInput().catch(() => undefined);
    onClose();
  };
  const placeholder = insightsLoading ? 'Загрузка…' : unavailableText(insight);
  const form = playerForm(insight);
  const recent = recentHeroes(insight);
  const pool = heroPool(insight);
  const rank = insightsLoading ? 'Загрузка…' : rankText(insight);
  return (
    <ModalBackdrop onClose={close}>
      <div class="player-card" role="dialog" aria-modal="true" aria-label="Карточка игрока">
        <ModalHead eyebrow="Карточка игрока" title={player.profile_name} titleClass="card-title" onClose={close} />
        <section class="card-hero">
          {player.hero_image_url ? (
            <img class="hero-picture large" src={player.hero_image_url} alt="" width={96} height={54} />
          ) : (
            <span class="hero-picture large hero-picture-empty">—</span>
          )}
          <div>
            <strong>{player.hero_name ?? 'Герой неизвестен'}</strong>
            <p class="card-verified">ID подтверждён GC</p>
            {insight?.stats_visibility === 'hidden' && <p class="card-hidden">Профиль скрыт</p>}
          </div>
        </section>
        <section class="card-grid two card-facts">
          <Fact label="Steam nickname">{player.profile_name}</Fact>
          <Fact label="Dota ID">{player.verified_dota_account_id ?? '—'}</Fact>
          <Fact label="Статус orlu">{shownStatus(player.registry_status)}</Fact>
          <Fact label="Подтверждённых жалоб">{player.registry_confirmed_incidents ?? 0}</Fact>
        </section>
        <section class="card-section">
          <h3>Игровая форма</h3>
          <div class="card-grid three">
            <Fact label="Победы 14д">{form ? form.wins : placeholder}</Fact>
            <Fact label="Поражения 14д">{form ? form.losses : placeholder}</Fact>
            <Fact label="Игр 14д">{form ? form.games : placeholder}</Fact>
            <Fact label="Winrate 14д">{form && form.winrate !== null ? `${Math.round(form.winrate)}%` : placeholder}</Fact>
            <Fact label="Ранг">{rank === '—' ? 'Нет данных' : rank}</Fact>
            <Fact label="Статистика 14д">{form?.classification?.label ?? placeholder}</Fact>
            <Fact label="Последние матчи">
              {form && form.recent_results.length > 0
                ? form.recent_results.map((result, index) => (
                    <span key={index} class={resultClass(result)}>
                      {result}
                    </span>
                  ))
                : placeholder}
            </Fact>
            <Fact label="Пул 14д" wide>
              {pool ? <HeroStrip heroes={pool.heroes} detailed /> : placeholder}
            </Fact>
            <Fact label="Герои за 14д" wide>
              {recent?.source === 'ranked_14d' ? (
                recent.heroes.length > 0 ? (
                  <FormBreakdownTable heroes={recent.heroes} />
                ) : (
                  '0 игр'
                )
              ) : (
                placeholder
              )}
            </Fact>
          </div>
        </section>
        {isViewer ? (
          <section class="card-section card-self">Это вы</section>
        ) : (
          props.showEncounterHistory && (
            <HistorySections encounter={props.encounter} insight={insight} onPersonalTag={props.onPersonalTag} />
          )
        )}
        <NoteSection dotaId={props.player.verified_dota_account_id ?? 0} note={props.note} onSaveNote={props.onSaveNote} />
        <footer class="modal-actions">
          <button type="button" class="report-button" onClick={props.onReport}>
            Пожаловаться
          </button>
        </footer>
      </div>
    </ModalBackdrop>
  );
}

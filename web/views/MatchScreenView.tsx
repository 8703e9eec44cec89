// The match screen's view: toolbar, notices, the match table, the settings and own-complaints
// panels, the player card, the complaint form and the toast, all drawn from the controller's state.
import { AlertTriangle, Settings, ShieldAlert } from 'lucide-preact';
import { useCallback, useEffect, useState } from 'preact/hooks';
import type { EncounterRecord, PersonalTag } from '../match/encounters';
import {
  awaitsIdentity,
  complaintTargetOf,
  emptyTableText,
  isViewerRow,
  participantCounts,
  type ComplaintTarget,
  type ParticipantRow,
} from '../match/match-identity';
import type { MatchScreenState, MatchScreenView as ScreenView } from '../match/match-screen';
import { TIMER_DELAYS_MS } from '../match/scheduling';
import { COMPLAINT_SENT_TEXT } from '../overlay/complaints';
import { draftPanelKey, type RecommendDraft } from '../service/draft';
import { INITIAL_CONSOLE_SNAPSHOT } from '../settings/console-status-panel';
import { normalizeName } from '../service/names';
import type { PlayerInsight } from '../service/records';
import { DraftAiPanel } from './DraftAiPanel';
import { Later } from './later-parts';
import { MatchPlayerRow } from './MatchPlayerRow';
import { usePageServices } from './page-services';
import { useModel } from './use-model';
import { RegistrySearch } from './RegistrySearch';

// The panels and forms the user opens load on first use.
const loadPlayerCard = () => import('./PlayerCard');
const loadSettingsPanel = () => import('./SettingsPanel');
const loadOwnComplaintsPanel = () => import('./OwnComplaintsPanel');
const loadComplaintForm = () => import('./ComplaintForm');

/** The parts the match screen loads on first use. */
export const LATER_VIEWS = [loadPlayerCard, loadSettingsPanel, loadOwnComplaintsPanel, loadComplaintForm] as const;

export const IDENTITY_NOTICE_TEXT = 'Идентификация игроков станет доступна, как только матч появится в GC.';
export const TABLE_HEADERS = ['Герой', 'Игрок', 'orlu', 'Встречи', 'Статистика 14д', 'Ранг', 'Пул', 'Жалобы'] as const;

interface SentToast {
  nickname: string | null;
}

interface RowInputs {
  note: string;
  encounter: EncounterRecord | null;
  insight: PlayerInsight | null;
  isViewer: boolean;
  insightsLoading: boolean;
}

/** What a row or the card shows of the notes, the history and the insights. */
export function rowInputs(row: ParticipantRow, state: MatchScreenState, view: ScreenView): RowInputs {
  const id = row.verified_dota_account_id;
  const insight = id === null ? null : (state.insights.players.get(id) ?? null);
  const isViewer = isViewerRow(id, view.displayViewerId, insight);
  const encounter =
    id !== null && view.displayViewerId !== null && !isViewer ? (state.encounters[String(id)] ?? null) : null;
  return {
    note: id === null ? '' : (state.notes[String(id)] ?? ''),
    encounter,
    insight,
    isViewer,
    insightsLoading: row.source === 'live' && state.insights.status === 'loading',
  };
}

// The console panel starts from a placeholder of its own ("waiting"); until the back end has told a
// status, the table claims nothing about console.log.
function EmptyTable({ state }: { state: MatchScreenState }) {
  const { consolePanel } = usePageServices();
  const told = useModel(consolePanel).snapshot !== INITIAL_CONSOLE_SNAPSHOT;
  const empty = emptyTableText(state.currentMatchId, told ? state.consoleReadState : null, state.rosterPhase);
  return (
    <div class="empty-state">
      <strong>{empty.title}</strong>
      <span>{empty.detail}</span>
    </div>
  );
}

function MatchTable({ state, view }: { state: MatchScreenState; view: ScreenView }) {
  const { screen } = usePageServices();
  const onReport = useCallback((row: ParticipantRow) => screen.setComplaintTarget(complaintTargetOf(row)), [screen]);
  const onDetails = useCallback((row: ParticipantRow) => screen.selectRow(row), [screen]);
  const rows = view.rows;
  return (
    <div class="match-table" role="table">
      <div class="match-grid match-head" role="row">
        {TABLE_HEADERS.map((title) => (
          <span key={title} role="columnheader">
            {title}
          </span>
        ))}
      </div>
      {rows.length === 0 ? (
        <EmptyTable state={state} />
      ) : (
        rows.map((row, index) => {
          const inputs = rowInputs(row, state, view);
          return (
            <MatchPlayerRow
              key={`${row.row_key}-${index}`}
              item={row}
              {...inputs}
              awaitingIdentity={awaitsIdentity(row)}
              reported={state.reportedNames.has(normalizeName(row.profile_name))}
              onReport={onReport}
              onDetails={onDetails}
            />
          );
        })
      )}
    </div>
  );
}

function SelectedPlayerCard({ state, view }: { state: MatchScreenState; view: ScreenView }) {
  const { screen } = usePageServices();
  const row = state.selectedRow;
  const id = row?.verified_dota_account_id ?? null;
  if (row === null || id === null) return null;
  const inputs = rowInputs(row, state, view);
  return (
    <Later
      load={loadPlayerCard}
      render={({ PlayerCard }) => (
        <PlayerCard
          player={row}
          showEncounterHistory={view.displayViewerId !== null}
          isViewer={inputs.isViewer}
          encounter={inputs.encounter}
          insight={inputs.insight}
          insightsLoading={state.insights.status === 'loading'}
          note={inputs.note}
          onPersonalTag={(tag: PersonalTag) => screen.tagPlayer(id, tag)}
          onSaveNote={(text) => {
            screen.saveNote(id, text).catch(() => undefined);
          }}
          onReport={() => {
            screen.selectRow(null);
            screen.setComplaintTarget(complaintTargetOf(row));
          }}
          onClose={() => screen.selectRow(null)}
        />
      )}
    />
  );
}

export function MatchScreenView({ installationId }: { installationId: string }) {
  const services = usePageServices();
  const { screen, consolePanel } = services;
  const state = useModel(screen);
  const view = screen.view;
  const [settingsOpen, setSettingsOpen] = useState(false);
  // The settings panel is only hidden while closed (its console-log part keeps what it shows), so it
  // stays once it was first opened.
  const [settingsOpened, setSettingsOpened] = useState(false);
  const [complaintsOpen, setComplaintsOpen] = useState(false);
  // The toast's complaint: its nickname when its form had gone by the time it was accepted, so that
  // it cannot read as the complaint of a form open now; none without a toast.
  const [toast, setToast] = useState<SentToast | null>(null);
  useEffect(() => {
    screen.start();
    const endOverlayRoad = services.startOverlayRoad();
    consolePanel.start();
    return () => {
      consolePanel.dispose();
      endOverlayRoad();
      screen.dispose();
    };
  }, [screen, consolePanel, services]);
  const recommend = useCallback<RecommendDraft>((request, signal) => services.api.recommendDraft(request, { signal }), [services]);
  const openComplaint = useCallback((target: ComplaintTarget) => screen.setComplaintTarget(target), [screen]);
  const counts = participantCounts(view.rows);
  const target = state.complaintTarget;
  // Told for every accepted complaint, also one whose form was closed while it was being sent;
  // the reported names are this match's only.
  const onComplaintAccepted = (nickname: string, matchId: number | null, formShown: boolean) => {
    if (matchId === screen.getSnapshot().currentMatchId) screen.addReportedName(normalizeName(nickname));
    screen.raiseOwnComplaintsRefresh();
    setToast({ nickname: formShown ? null : nickname });
    screen.timers.schedule('toast', () => setToast(null), TIMER_DELAYS_MS.toast);
  };
  const onComplaintSent = () => screen.setComplaintTarget(null);
  return (
    <div class="match-screen">
      <div class="toolbar">
        {/* In the title bar left of the tools: the ten rows below fill the content's whole height. */}
        {counts.players === 10 && counts.verifiedIds === 0 && <p class="identity-notice">{IDENTITY_NOTICE_TEXT}</p>}
        <DraftAiPanel
          key={draftPanelKey(state.currentMatchId)}
          matchId={state.currentMatchId}
          players={state.livePlayers}
          viewerId={state.contextViewerId}
          teamName={state.localPlayer.team_name}
          recommend={recommend}
          clock={services.clock}
        />
        <RegistrySearch onReport={openComplaint} />
        <button type="button" class="icon-button" title="Мои жалобы" onClick={() => setComplaintsOpen(true)}>
          <ShieldAlert size={16} aria-hidden="true" />
        </button>
        <button type="button" class="icon-button" title="Settings / Diagnostics" onClick={() => {
            setSettingsOpened(true);
            setSettingsOpen(true);
          }}
        >
          <Settings size={16} aria-hidden="true" />
        </button>
      </div>
      {state.intakeWarning !== '' && (
        <p class="intake-warning" role="status">
          <AlertTriangle size={13} aria-hidden="true" />
          {state.intakeWarning}
        </p>
      )}
      <MatchTable state={state} view={view} />
      {settingsOpened && (
        <Later
          load={loadSettingsPanel}
          render={({ SettingsPanel }) => (
            <SettingsPanel
              open={settingsOpen}
              installationId={installationId}
              localPlayer={state.localPlayer}
              onClose={() => setSettingsOpen(false)}
            />
          )}
        />
      )}
      {complaintsOpen && (
        <Later
          load={loadOwnComplaintsPanel}
          render={({ OwnComplaintsPanel }) => (
            <OwnComplaintsPanel installationId={installationId} refreshCount={state.ownComplaintsRefresh} onClose={() => setComplaintsOpen(false)} />
          )}
        />
      )}
      <SelectedPlayerCard state={state} view={view} />
      {target && (
        <Later
          load={loadComplaintForm}
          render={({ ComplaintForm }) => (
            <ComplaintForm
              key={state.complaintGeneration}
              target={target}
              matchId={state.currentMatchId}
              installationId={installationId}
              onClose={() => screen.setComplaintTarget(null)}
              onAccepted={onComplaintAccepted}
              onSuccess={onComplaintSent}
            />
          )}
        />
      )}
      {toast && (
        <div class="toast" role="status">
          {toast.nickname === null ? (
            COMPLAINT_SENT_TEXT
          ) : (
            <>
              {'Жалоба на «'}
              <span class="toast-name">{toast.nickname}</span>
              {'» отправлена на модерацию'}
            </>
          )}
        </div>
      )}
    </div>
  );
}

// The overlay view-model the page builds and the back end reads, validates and draws. Its types,
// enumeration values and limits are generated from config/overlay-view-model.json, from which
// the back end's records come too.
import type { NativeOverlayState } from '../shell/overlay-view-model.generated';

export type {
  NativeComplaintOption,
  NativeComplaintState,
  NativeComplaintStatus,
  NativeComplaintTarget,
  NativeDataState,
  NativeEncounterPeers,
  NativeEncounterSide,
  NativeEncounterSummary,
  NativeFeedbackStatus,
  NativeFooterPopover,
  NativeFooterState,
  NativeFormClassification,
  NativeFormSource,
  NativeFormSummary,
  NativeFriendBadge,
  NativeFriendTeam,
  NativeHero,
  NativeMatchContext,
  NativeMyComplaintItem,
  NativeMyComplaintsState,
  NativeMyComplaintsStatus,
  NativeOverlayLifecycle,
  NativeOverlayLifecycleState,
  NativeOverlayState,
  NativePlayerRow,
  NativePoolHero,
  NativeRankPresentation,
  NativeRegistrySearchResult,
  NativeRegistrySearchState,
  NativeRegistrySearchStatus,
  NativeSettingsState,
  NativeSettingsStatus,
  NativeStatsVisibility,
  NativeUiState,
} from '../shell/overlay-view-model.generated';
export { OVERLAY_SCHEMA_VERSION } from '../shell/overlay-view-model.generated';

/** The state as the builder gives it; the publisher appends the revision. */
export type NativeOverlaySnapshot = Omit<NativeOverlayState, 'revision'>;

// The screen's notes, note editor and encounter history.
import { describe, expect, it } from 'vitest';
import { ENCOUNTERS_STORAGE_KEY } from './encounters';
import { ENCOUNTER_SAVE_FAILED_TEXT } from './match-notes';
import {
  disposedAfterEach,
  matchDetected,
  MATCH,
  OTHER_MATCH,
  VIEWER,
} from './testing/screen-harness';

const harness = disposedAfterEach();

describe('encounters and notes', () => {
  it('records each other player once per match only while the viewer plays in it', async () => {
    const h = harness();
    matchDetected(h, MATCH, 4242);
    await h.clock.advance(0);
    expect(Object.keys(h.screen.getSnapshot().encounters)).toHaveLength(0);
    matchDetected(h, MATCH, VIEWER);
    await h.clock.advance(60_000);
    const encounters = h.screen.getSnapshot().encounters;
    expect(Object.keys(encounters).sort()).toEqual(Array.from({ length: 9 }, (_, i) => String(1001 + i)));
    expect(encounters['1001']).toMatchObject({ total_encounters: 1, match_ids: [MATCH] });
    expect(JSON.parse(h.storage.items.get(ENCOUNTERS_STORAGE_KEY)!)['1001'].total_encounters).toBe(1);
  });

  it('reports a failed write of the history and keeps it in memory', async () => {
    const h = harness();
    h.storage.failWrites = true;
    matchDetected(h, MATCH);
    await h.clock.advance(0);
    expect(h.screen.getSnapshot().encounterStorageError).toBe(ENCOUNTER_SAVE_FAILED_TEXT);
    expect(Object.keys(h.screen.getSnapshot().encounters)).toHaveLength(9);
    expect(h.warnings).toEqual(['[encounters] the encounter history could not be written to local storage']);
    h.storage.failWrites = false;
    h.screen.tagPlayer(1001, 'avoid');
    expect(h.screen.getSnapshot().encounterStorageError).toBeNull();
  });

  it('starts with the legacy notes, then the back end notes; a saved note goes through the note command', async () => {
    const h = harness({ start: false });
    h.storage.items.set('dota-vorn.player-notes.v1', JSON.stringify({ '7': ' legacy ' }));
    h.screen.start();
    expect(h.screen.getSnapshot().notes).toEqual({ '7': 'legacy' });
    await h.clock.advance(0);
    expect(h.shell.calls.find((call) => call.command === 'load_player_notes')?.args).toEqual({ legacyNotes: { '7': 'legacy' } });
    expect(h.screen.getSnapshot().notes).toEqual({ '7': 'legacy', '42': 'stored note' });
    await h.screen.saveNote(9, ' new ');
    expect(h.shell.calls.at(-1)).toEqual({ command: 'save_player_note', args: { dotaId: 9, text: 'new' } });
    expect(h.screen.getSnapshot().notes['9']).toBe('new');
  });
});

describe('note editor and player card follow the rows', () => {
  it('closes an editor whose player is neither a row nor a search result, and follows the selected row', async () => {
    const h = harness();
    matchDetected(h, MATCH);
    await h.clock.advance(0);
    const row = h.screen.view.rows[3]!;
    h.screen.selectRow(row);
    h.screen.setSearchResultDotaIds([77]);
    h.screen.setNoteEditor({ dota_id: 77, draft: 'x', message: '' });
    expect(h.screen.getSnapshot().noteEditor.dota_id).toBe(77);
    h.screen.setSearchResultDotaIds([]);
    expect(h.screen.getSnapshot().noteEditor.dota_id).toBeNull();
    h.screen.setNoteEditor({ dota_id: row.verified_dota_account_id, draft: 'x', message: '' });
    matchDetected(h, OTHER_MATCH);
    expect(h.screen.getSnapshot()).toMatchObject({ selectedRow: null, noteEditor: { dota_id: null } });
  });
});

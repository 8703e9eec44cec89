// Texts shaped for the match table's narrow cells: a complaint count short enough for its column, and
// words with soft hyphens, so that a status of two lines breaks between syllables with a hyphen
// rather than anywhere (the engine may have no hyphenation dictionary of its own).

const WHOLE_COUNT_LIMIT = 100_000;

/** The count whole up to 99999, else in thousands ("к") or millions ("М"), rounded down. */
export function complaintCountText(count: number): string {
  if (count < WHOLE_COUNT_LIMIT) return String(count);
  if (count < 1_000_000) return `${Math.floor(count / 1000)}к`;
  return `${Math.floor(count / 1_000_000)}М`;
}

const SOFT_HYPHEN = '\u00ad';
const VOWELS = new Set('аеёиоуыэюя');
// A word is never broken before these, nor between one of them and the consonant it follows.
const SIGNS = new Set('ьъй');
const LEAST_PART = 2;
// Shorter words fit a cell's line whole and stay as they are.
const LEAST_BROKEN_WORD = 9;

/**
 * The text with soft hyphens in its Cyrillic words of nine letters or more: before each consonant
 * that follows a vowel or a sign, at least two letters on each side, a sign kept with its
 * consonant ("Подозрительный" gives По-до-зри-тель-ный).
 */
export function softHyphenated(text: string): string {
  return text.replace(/\p{Script=Cyrillic}+/gu, (word) => {
    const letters = [...word.toLowerCase()];
    if (letters.length < LEAST_BROKEN_WORD) return word;
    const shown = [...word];
    return shown
      .map((letter, index) => {
        const before = letters[index - 1] ?? '';
        const at = letters[index] ?? '';
        const breaks =
          index >= LEAST_PART &&
          letters.length - index >= LEAST_PART &&
          (VOWELS.has(before) || SIGNS.has(before)) &&
          !VOWELS.has(at) &&
          !SIGNS.has(at) &&
          !SIGNS.has(letters[index + 1] ?? '');
        return breaks ? SOFT_HYPHEN + letter : letter;
      })
      .join('');
  });
}

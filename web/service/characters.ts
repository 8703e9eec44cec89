// Texts measured and cut by characters (Unicode code points), as the back end and the overlay
// count them, never by UTF-16 units: an emoji is one character.

export function characterCount(text: string): number {
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

/** Cuts a text to its first `count` characters. */
export function firstCharacters(text: string, count: number): string {
  const characters = [...text];
  return characters.length <= count ? text : characters.slice(0, count).join('');
}

/** Removes the last character (a whole code point). */
export function withoutLastCharacter(text: string): string {
  const characters = [...text];
  characters.pop();
  return characters.join('');
}

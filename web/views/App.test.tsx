import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { App } from './App';

describe('App', () => {
  it('shows the product name and version from the shared configuration', () => {
    const root = document.createElement('div');
    render(<App />, root);
    expect(root.querySelector('h1')?.textContent).toBe('ORLU');
    expect(root.querySelector('.version')?.textContent).toBe('1.0.6');
  });
});

// Rewrites every generated contract file from config/ (npm run contracts in web/).
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { generatedContracts } from './contracts';

const root = fileURLToPath(new URL('../../', import.meta.url));
for (const { path, text } of generatedContracts((name) => readFileSync(`${root}config/${name}`, 'utf8'))) {
  writeFileSync(root + path, text);
}

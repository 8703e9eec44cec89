// Rewrites the generated contract modules from config/ (npm run contracts).
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { generatedContracts } from './contract-generator';

const web = fileURLToPath(new URL('..', import.meta.url));
const config = fileURLToPath(new URL('../../config/', import.meta.url));
for (const { path, text } of generatedContracts((name) => readFileSync(config + name, 'utf8'))) {
  writeFileSync(web + path, text);
}

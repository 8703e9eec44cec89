import { pageConfig } from '../config';

export function App() {
  return (
    <main class="app">
      <h1>{pageConfig.productName}</h1>
      <p class="version">{pageConfig.version}</p>
    </main>
  );
}

// A link to the product's channel: activating it asks the back end to open it instead of navigating.
import type { ComponentChildren } from 'preact';
import { usePageServices } from './page-services';

export function ProductLink({ url, children }: { url: string; children: ComponentChildren }) {
  const { window: windowBridge } = usePageServices();
  return (
    <a
      href={url}
      class="product-link"
      onClick={(event) => {
        event.preventDefault();
        windowBridge.openProductLink(url).catch(() => undefined);
      }}
    >
      {children}
    </a>
  );
}

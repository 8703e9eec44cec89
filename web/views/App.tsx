// The main window's frame: title bar, the match screen, the footer, and the Escape handling
// (Escape in the page or the back end's "overlay-escape" hides the window unless handled inside).
import { Minus, X } from 'lucide-preact';
import { useEffect } from 'preact/hooks';
import { OVERLAY_ESCAPE_PAGE_EVENT } from '../settings/opening-hotkey';
import { PAGE_VERSION, PRODUCT_LINK } from '../service/constants';
import { subscriptionEnd } from '../service/shell';
import { BrandImage } from './BrandImage';
import { hideUnlessPrevented } from './hide-unless-prevented';
import { MatchScreenView } from './MatchScreenView';
import { PageServicesProvider, usePageServices, type PageServices } from './page-services';
import { ProductLink } from './ProductLink';
import { UpdateDialog } from './UpdateDialog';

export const INIT_FAILED_TEXT = 'Не удалось инициализировать orlu ID. Перезапустите приложение.';

export interface AppProps {
  installationId: string;
  services: PageServices;
}

function useFrameLife(services: PageServices): void {
  useEffect(() => {
    const { heartbeat, window: windowBridge } = services;
    heartbeat.start();
    windowBridge.showWindowOnce().catch(() => undefined);
    services.reapplyOpeningHotkey().catch(() => undefined);
    const hide = () => windowBridge.hideWindow();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') hideUnlessPrevented(event, hide);
    };
    window.addEventListener('keydown', onKey);
    const unlisten = subscriptionEnd(
      services.listen('overlay-escape', () => {
        const event = new Event(OVERLAY_ESCAPE_PAGE_EVENT, { cancelable: true });
        window.dispatchEvent(event);
        hideUnlessPrevented(event, hide);
      }),
    );
    return () => {
      heartbeat.stop();
      window.removeEventListener('keydown', onKey);
      unlisten();
    };
  }, [services]);
}

function TitleBar() {
  const { window: windowBridge } = usePageServices();
  const buttons = [
    { title: 'Свернуть', Icon: Minus, action: () => windowBridge.minimizeWindow() },
    { title: 'Скрыть', Icon: X, action: () => windowBridge.hideWindow() },
  ];
  return (
    <header class="title-bar">
      <div class="brand">
        <BrandImage />
        <strong>ORLU</strong>
      </div>
      <div class="window-buttons">
        {buttons.map(({ title, Icon, action }) => (
          <button
            key={title}
            type="button"
            class="icon-button"
            title={title}
            onMouseDown={(event) => event.stopPropagation()}
            onClick={() => action().catch(() => undefined)}
          >
            <Icon size={16} aria-hidden="true" />
          </button>
        ))}
      </div>
    </header>
  );
}

export function App({ installationId, services }: AppProps) {
  useFrameLife(services);
  return (
    <PageServicesProvider value={services}>
      <div class="app-frame">
        <TitleBar />
        <main class="app-content">
          <MatchScreenView installationId={installationId} />
          <UpdateDialog controller={services.updates} insideShell={services.insideShell} />
        </main>
        <footer class="app-footer">
          <div class="footer-links">
            <ProductLink url={PRODUCT_LINK}>Telegram</ProductLink>
            <ProductLink url={PRODUCT_LINK}>Что нового</ProductLink>
          </div>
          <span class="footer-version">{`v${PAGE_VERSION}`}</span>
        </footer>
      </div>
    </PageServicesProvider>
  );
}

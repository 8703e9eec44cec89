import { pageConfig } from '../config';

/** The application version the page shows and sends. */
export const PAGE_VERSION: string = pageConfig.version;
/** The product's chat-channel link: the one address `open_product_link` accepts. */
export const PRODUCT_LINK: string = pageConfig.productChannelLink;
/** Origin of the maker's service; the default base address of the client. */
export const SERVICE_BASE_URL: string = pageConfig.serviceBaseUrl;

export const DEFAULT_TIMEOUT_MS = 5000;
export const PLAYER_INSIGHTS_TIMEOUT_MS = 60000;
export const STEAM_ID64_BASE = 76561197960265728n;

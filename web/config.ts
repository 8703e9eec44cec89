// Values shared with the back end, taken from config/app.json at build time.
interface PageConfig {
  readonly productName: string;
  readonly version: string;
  readonly serviceBaseUrl: string;
  readonly productChannelLink: string;
}

declare const __ORLU_CONFIG__: PageConfig;

export const pageConfig: PageConfig = __ORLU_CONFIG__;

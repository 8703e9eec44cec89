import { invoke, isInsideShell, listen } from './shell/bridge';
import { bootstrap } from './views/bootstrap';
import { createPageServices } from './views/page-services';
import './styles.css';

const root = document.getElementById('root');
if (root) void bootstrap(root, createPageServices(isInsideShell() ? { invoke, listen } : null));

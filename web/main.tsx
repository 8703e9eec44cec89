import { render } from 'preact';
import { connectShell } from './service/shell';
import { invoke, listen } from './shell/bridge';
import { App } from './views/App';
import './styles.css';

// Every back-end call and the service's HTTP go through the shell's bridge.
connectShell({ invoke, listen });

const root = document.getElementById('app');
if (root) render(<App />, root);

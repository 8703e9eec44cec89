import { render } from 'preact';
import { connectShell } from './service/shell';
import { invoke, isInsideShell, listen } from './shell/bridge';
import { App } from './views/App';
import './styles.css';

// Every back-end call and the service's HTTP go through the shell's bridge.
connectShell({ invoke, listen }, isInsideShell());

const root = document.getElementById('app');
if (root) render(<App />, root);

import { bootstrap } from './views/bootstrap';
import './styles.css';

const root = document.getElementById('root');
if (root) void bootstrap({ root });
